/*
 * Loads what the home dashboard shows and builds the screen from it. One load opens a library
 * handle, reconciles the economy, reads the dashboard and sound mastery together, then goes
 * through workout, path, rewards, balances and challenge in turn; a failure in that later part
 * still yields a record, marked as failed. The screen numbers its loads, so one overtaken by a
 * newer load is dropped on arrival. Library, workspace and economy changes start a load, while
 * resizes, the daily goal and the text generation offer rebuild from the record in hand.
 */
#include "screens/home_dashboard/home_screen.hpp"

#include "engine/db/schema.hpp"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMutex>
#include <QPromise>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <map>
#include <stdexcept>

#include "data/content/drill_content.hpp"
#include "data/content/minimal_pairs.hpp"
#include "data/language_display.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/scoring/mastery/sound_mastery_store.hpp"
#include "l10n/app_localizations.hpp"
#include "screens/history/history_screen.hpp"
#include "screens/home/desktop_header.hpp"
#include "screens/home_cards/home_cards_page.hpp"
#include "services/config/app_config.hpp"
#include "services/config/text_generation_offer.hpp"
#include "services/curriculum/curriculum_plan.hpp"
#include "services/rewards/economy_service.hpp"
#include "services/rewards/reward_ledger.hpp"
#include "services/settings/settings_store.hpp"
#include "services/workout/workout_service.hpp"
#include "util/account/active_account.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/then_on.hpp"
#include "widgets/language/language_badges.hpp"
#include "widgets/notice/snack_bar.hpp"
#include "widgets/states/states.hpp"
#include "widgets/take_history/stored_take_parser.hpp"
#include "widgets/take_summary/capture_timeline.hpp"
#include "widgets/tv_button.hpp"

namespace tarvello::app {

namespace {

// The drill and pair banks of one language, as the daily tasks read them.
struct PracticeBanks {
    DrillCatalog drills;
    MinimalPairCatalog pairs;
};

// The banks are the App's own assets, which never change while it runs: each language's are parsed
// once (hundreds of sentences, each checked against the language's IPA) and every later home reads
// the same. A bank that fails (the language registry not loaded yet, say) is empty for this read and
// read again by the next.
std::shared_ptr<const PracticeBanks> practiceBanksFor(const QString& language) {
    // The lock is held through the parse, so two first reads of one language do not both do the
    // work: the second waits, then finds the map filled. The result() calls below block too, which
    // is why the sound mastery step calls this from a worker.
    static QMutex guard;
    static std::map<QString, std::shared_ptr<const PracticeBanks>> parsed;
    const QMutexLocker lock(&guard);
    if (const auto it = parsed.find(language); it != parsed.end()) return it->second;
    auto banks = std::make_shared<PracticeBanks>();
    bool complete = true;
    try {
        // Drills and pairs fail apart: when the drills throw, the pairs are still read and
        // returned, and the other way round.
        banks->drills = DrillContentRepository(language).load().result();
    } catch (...) {
        banks->drills = DrillCatalog{};
        complete = false;
    }
    try {
        banks->pairs = MinimalPairRepository(language).load().result();
    } catch (...) {
        banks->pairs = MinimalPairCatalog{};
        complete = false;
    }
    // A half-read result goes to this caller but not into the map. If the drills are read and the
    // pairs throw, this caller gets the drills with an empty pair catalogue, and the next call
    // parses both again.
    if (complete) parsed.emplace(language, banks);
    return banks;
}

}  // namespace

// Binds the load's steps to the app's stores and services. Several steps keep a pointer to the
// account, not a copy, so the account must outlive the steps and their copies, such as those held
// by a running load or by a calendar day reader. The library comes into each step from the caller,
// who also closes it.
HomeLoadSteps appHomeLoadSteps(const ActiveAccount& account,
                               std::function<QFuture<std::shared_ptr<ErrorLibrary>>()> openLibrary,
                               RecordUsageEvent recordEvent) {
    using Library = HomeLoadSteps::Library;
    const ActiveAccount* who = &account;
    HomeLoadSteps s;
    s.openLibrary = std::move(openLibrary);
    s.closeLibrary = [](const Library& library) { return library->close(); };
    s.reconcileEconomy = [who](const Library& library, const ActiveWorkspace& w) {
        auto service =
            std::make_shared<EconomyService>(*library, *who, w.l2Code.toStdString(), w.id.toStdString());
        // The empty continuation drops reconcile's result and holds the service until the
        // reconcile has ended; without the capture the local shared pointer would release it as
        // soon as this step returned.
        return service->reconcile().then([service] {});
    };
    // The home body counts its days from the board's practice; the takes themselves are the
    // growth card's, which reads its own board.
    s.dashboard = [who](const Library& library, const ActiveWorkspace& w) {
        return library->queryHomeDashboard(*who, w.l2Code.toStdString(), w.id.toStdString(),
                                           HomeDashboardTakes::leftOut);
    };
    // The board's practice is the workspace's, of every language.
    s.practiceDay = [](const Library& library, const ActiveWorkspace& w, const QDate& day) {
        return library->queryPracticeActivityOfDay(day, {.workspaceId = w.id.toStdString()});
    };
    s.soundMastery = [](const Library& library, const ActiveWorkspace& w) {
        auto store = std::make_shared<SoundMasteryStore>(library);
        const QString language = w.l2Code;
        // The drill and pair banks are read on a worker while the mastery is read. The mastery must
        // load; a language without drill or pair content only suggests fewer tasks.
        using Banks = std::shared_ptr<const PracticeBanks>;
        // worker-future: only the mastery's step below continues it, through thenOn.
        QFuture<Banks> banks = QtConcurrent::run([language] { return practiceBanksFor(language); });
        QObject* app = QCoreApplication::instance();
        // The mastery comes first in the chain, so its failure fails the step without looking at
        // the banks. The store is captured to keep it alive while its load runs.
        return thenOn(store->load(language), app,
                      [store, banks, app](const std::map<QString, SoundMastery>& mastery) {
                          return thenOn(banks, app, [mastery](const Banks& b) {
                              HomeTrainingLoop loop;
                              // Just the phonemes at focus or improving become focus records,
                              // while the task selection below gets the whole mastery map. With
                              // one phoneme at focus and another at a level outside those two, one
                              // record is kept but both take part in the selection.
                              for (const auto& [phoneme, record] : mastery)
                                  if (record.level == SoundMasteryLevel::focus ||
                                      record.level == SoundMasteryLevel::improving)
                                      loop.focusRecords.emplace(phoneme, record);
                              loop.dailyTasks = selectDailyPracticeTasks(b->drills, mastery, b->pairs);
                              return loop;
                          });
                      })
            .unwrap();
    };
    s.todayWorkout = [who](const Library& library, const ActiveWorkspace& w, int goal) {
        auto service = std::make_shared<WorkoutService>(library, w.id, w.l2Code);
        service->setAccountKey(who->key());
        // The plan passes through unchanged; the continuation is there to hold the service until
        // loadToday has finished.
        return service->loadToday(goal).then([service](TodayWorkout plan) { return plan; });
    };
    s.path = [recordEvent](const Library& library, const ActiveWorkspace& w, const QString& level) {
        auto store = std::make_shared<CurriculumProgressStore>(*library);
        QObject* app = QCoreApplication::instance();
        // Three reads in a row: the completed step ids, the plan resolved from them, then the
        // progress report on that plan. The library is captured all the way down because the
        // store, resolver and reporter are each built on a reference to it, not on a share of it.
        return thenOn(store->completedStepIds(w.l2Code, level), app,
                      [library, w, level, recordEvent, store](const QSet<QString>& ids) {
                          auto resolver = std::make_shared<CurriculumPlanResolver>(*library);
                          return thenOn(resolver->resolve(w.l2Code, level, ids), QCoreApplication::instance(),
                                        [library, w, level, recordEvent,
                                         resolver](const ResolvedCurriculumPlan& plan) {
                                            auto reporter =
                                                std::make_shared<PathProgressReporter>(*library, recordEvent);
                                            // The step ends after the report, not with the
                                            // resolved plan, because the load's next step
                                            // reconciles rewards from path progress. A failed
                                            // report therefore fails the whole path step, and the
                                            // resolved path is not delivered.
                                            return reporter->report(w.l2Code, level, plan.path)
                                                .then([reporter, path = plan.path] { return path; });
                                        })
                              .unwrap();
                      })
            .unwrap();
    };
    s.grantPathRewards = [who](const Library& library, const ActiveWorkspace& w) {
        auto ledger = std::make_shared<RewardLedger>(*library, who->key().toStdString(),
                                                     w.l2Code.toStdString(), w.id.toStdString());
        // The ledger is captured so that it lives until the reconcile ends; its result is dropped,
        // since the balances are read by a step of their own.
        return ledger->reconcilePathProgress(QDateTime::currentDateTimeUtc()).then([ledger] {});
    };
    s.balances = [who](const Library& library, const ActiveWorkspace& w) {
        const std::string target = w.l2Code.toStdString();
        QObject* app = QCoreApplication::instance();
        return thenOn(
                   library->queryAccountPathXpBalance(*who, target), app,
                   [library, who](std::int64_t xp) {
                       // The second query starts when the first has answered, and the two numbers
                       // go out under fixed keys: 120 and 8 become path_xp 120 and crystal 8. A
                       // failure of either fails the step, so a map with one balance is not
                       // delivered.
                       return library->queryAccountCrystalBalance(*who).then([xp](std::int64_t crystal) {
                           return std::map<std::string, std::int64_t>{{"path_xp", xp}, {"crystal", crystal}};
                       });
                   })
            .unwrap();
    };
    s.challenge = [who](const Library& library, const ActiveWorkspace& w) {
        auto service = std::make_shared<ChallengeService>(*library, who->key().toStdString(),
                                                          w.l2Code.toStdString(), w.id.toStdString());
        return service->activeChallenge().then([service](std::optional<Challenge> c) { return c; });
    };
    s.deleteCapture = [](const Library& library, const Capture& take) {
        return library->deleteCapture(take);
    };
    return s;
}

namespace {

// One load's progress: the library it opened, the record so far, and its promise.
struct HomeLoad : std::enable_shared_from_this<HomeLoad> {
    HomeLoadSteps steps;
    ActiveWorkspace workspace;
    int goal = 15;
    QString level;
    // Null until the open succeeds. finish() uses this to tell whether there is a handle to close.
    HomeLoadSteps::Library library;
    HomeScreenData data;
    QPromise<HomeScreenData> promise;

    // Runs one step's continuation with the application object as context: ok with the value, or
    // fail with the exception. The captured self is what keeps the load alive between steps, since
    // loadHomeScreenData lets go of its own pointer on return; the object must therefore be made
    // by make_shared. ok runs inside the try, so an exception thrown by ok itself also goes to
    // fail.
    template <typename T, typename Ok, typename Fail>
    void await(QFuture<T> future, Ok ok, Fail fail) {
        auto self = shared_from_this();
        thenOn(future, QCoreApplication::instance(), [self, ok, fail](QFuture<T> done) {
            try {
                // Waiting on a finished future rethrows its stored exception, which a void step
                // needs because it has no result to read. It must come before the cancel check: a
                // future that holds an exception also counts as cancelled, and the real error
                // would be replaced by the plain "cancelled" one.
                done.waitForFinished();
                if (done.isCanceled()) throw std::runtime_error("cancelled");
                if constexpr (std::is_void_v<T>)
                    ok();
                else
                    ok(done.result());
            } catch (...) {
                fail(std::current_exception());
            }
        });
    }
    static std::exception_ptr noLibrary() {
        return std::make_exception_ptr(std::runtime_error("no learner library"));
    }
    // A step can throw before it has a future to return, for instance when its std::function is
    // empty. This turns such a throw into a failed future, so await handles both kinds of failure
    // in one place.
    template <typename T>
    static QFuture<T> guarded(const std::function<QFuture<T>()>& call) {
        try {
            return call();
        } catch (...) {
            return QtFuture::makeExceptionalFuture<T>(std::current_exception());
        }
    }

    // The load's end: its record, or the step's own error (its kind reaches the screen).
    void finish(std::exception_ptr failure) {
        auto self = shared_from_this();
        // The promise is settled after the library has closed, so whoever waits on the load does
        // not go on while its handle is still open. The closing continuation takes the future
        // without reading it: a failed close changes neither the record nor the reported error.
        const auto settle = [self, failure] {
            if (failure)
                self->promise.setException(failure);
            else
                self->promise.addResult(self->data);
            self->promise.finish();
        };
        if (library && steps.closeLibrary) {
            auto closing = guarded<void>([&] { return steps.closeLibrary(library); });
            thenOn(closing, QCoreApplication::instance(), [settle](QFuture<void>) { settle(); });
        } else {
            settle();
        }
    }

    void start() {
        auto self = shared_from_this();
        promise.start();
        if (!steps.openLibrary) return finish(noLibrary());
        await(
            guarded<HomeLoadSteps::Library>(steps.openLibrary),
            [self](HomeLoadSteps::Library opened) {
                self->library = std::move(opened);
                // An open that succeeds with a null library ends the load with the same error as
                // having no opener at all, so the later steps can rely on a library being there.
                if (!self->library) return self->finish(noLibrary());
                self->reconcile();
            },
            [self](std::exception_ptr why) { self->finish(why); });
    }
    // A failed reconcile is ignored.
    void reconcile() {
        auto self = shared_from_this();
        // The reconcile ends before anything else is read, so the dashboard and the balances come
        // from the library as the reconcile left it. Both outcomes lead to the same next phase.
        if (!steps.reconcileEconomy) return firstPhase();
        await(
            guarded<void>([&] { return steps.reconcileEconomy(library, workspace); }),
            [self] { self->firstPhase(); }, [self](std::exception_ptr) { self->firstPhase(); });
    }
    // The dashboard and the sound mastery are read side by side; a failure of either fails the
    // load, the dashboard's first.
    void firstPhase() {
        auto self = shared_from_this();
        struct Joint {
            int pending = 0;
            std::exception_ptr dashboardFailure, masteryFailure;
        };
        auto joint = std::make_shared<Joint>();
        // The count is set before either read starts. Were it raised as each read began, a
        // dashboard that finished at once would bring it to zero and move on without the mastery.
        // With both steps present it goes 2, 1, 0, and the second to finish moves the load on.
        joint->pending = steps.soundMastery ? 2 : 1;
        const auto settle = [self, joint] {
            // Both reads have to end before either failure is acted on, because finish() closes
            // the library that the other read may still be using.
            if (--joint->pending > 0) return;
            if (joint->dashboardFailure) return self->finish(joint->dashboardFailure);
            if (joint->masteryFailure) return self->finish(joint->masteryFailure);
            self->workout();
        };
        // The dashboard is the one step, besides opening the library, that is not optional. If it
        // is unset, the call throws inside guarded and the load fails.
        await(
            guarded<HomeDashboard>([&] { return steps.dashboard(library, workspace); }),
            [self, settle](const HomeDashboard& got) {
                self->data.dashboard = got;
                settle();
            },
            [joint, settle](std::exception_ptr why) {
                joint->dashboardFailure = why;
                settle();
            });
        if (!steps.soundMastery) return;
        await(
            guarded<HomeTrainingLoop>([&] { return steps.soundMastery(library, workspace); }),
            [self, settle](const HomeTrainingLoop& loop) {
                self->data.trainingLoop = loop;
                settle();
            },
            [joint, settle](std::exception_ptr why) {
                joint->masteryFailure = why;
                settle();
            });
    }
    // The second phase: its first failure stops it and marks the plan as failed.
    void planFailed() {
        // What was read before the failure stays in the record. If the path step fails, for
        // example, today's workout is kept, the path falls back to the preview for this language
        // and level, and the balances stay unset. The load itself still succeeds, so the screen
        // shows its body and not the failure view.
        data.planLoadFailed = true;
        data.activeChallenge.reset();
        if (!data.path) data.path = previewCurriculumFor(workspace.l2Code, level);
        finish(nullptr);
    }
    void workout() {
        auto self = shared_from_this();
        const auto failed = [self](std::exception_ptr) { self->planFailed(); };
        // An unset step is skipped, not counted as a failure, and its field keeps its initial
        // value. The same goes for the path, reward, balance and challenge steps.
        if (!steps.todayWorkout) return path();
        await(
            guarded<TodayWorkout>([&] { return steps.todayWorkout(library, workspace, goal); }),
            [self](const TodayWorkout& w) {
                self->data.todayWorkout = w;
                self->path();
            },
            failed);
    }
    void path() {
        auto self = shared_from_this();
        const auto failed = [self](std::exception_ptr) { self->planFailed(); };
        if (!steps.path) return rewards();
        await(
            guarded<std::optional<CurriculumPath>>([&] { return steps.path(library, workspace, level); }),
            [self](const std::optional<CurriculumPath>& p) {
                // Stored before the rewards run, so a failure in a later step leaves the learner's
                // own path in place; planFailed fills in the preview just when this is empty.
                self->data.path = p;
                self->rewards();
            },
            failed);
    }
    void rewards() {
        auto self = shared_from_this();
        const auto failed = [self](std::exception_ptr) { self->planFailed(); };
        // Held in a lambda because there are two ways to it: directly when there is no grant step,
        // or after the grant. The balances are read after the grant has ended, so they count what
        // it added.
        const auto balancesStep = [self, failed] {
            if (!self->steps.balances) return self->challenge();
            self->await(
                guarded<std::map<std::string, std::int64_t>>(
                    [&] { return self->steps.balances(self->library, self->workspace); }),
                [self](const std::map<std::string, std::int64_t>& b) {
                    self->data.balances = b;
                    self->challenge();
                },
                failed);
        };
        if (!steps.grantPathRewards) return balancesStep();
        await(guarded<void>([&] { return steps.grantPathRewards(library, workspace); }), balancesStep,
              failed);
    }
    void challenge() {
        auto self = shared_from_this();
        if (!steps.challenge) return finish(nullptr);
        await(
            guarded<std::optional<Challenge>>([&] { return steps.challenge(library, workspace); }),
            [self](const std::optional<Challenge>& c) {
                self->data.activeChallenge = c;
                // Reached when no step of the second phase failed, so the record can say that the
                // plan is whole.
                self->data.planLoadFailed = false;
                self->finish(nullptr);
            },
            [self](std::exception_ptr) { self->planFailed(); });
    }
};

}  // namespace

// Fills a fresh load with its inputs and starts it. The workspace and the textbook go into the
// record up front, as no step reads them; the screen later compares the record's workspace id with
// its own to see whether the record still applies. With no opener the returned future is already
// finished.
QFuture<HomeScreenData> loadHomeScreenData(const HomeLoadSteps& steps, const ActiveWorkspace& workspace,
                                           int goalMinutes, const QString& level,
                                           std::optional<Textbook> textbook) {
    auto load = std::make_shared<HomeLoad>();
    load->steps = steps;
    load->workspace = workspace;
    load->goal = goalMinutes;
    load->level = level;
    load->data.workspace = workspace;
    load->data.textbook = std::move(textbook);
    QFuture<HomeScreenData> future = load->promise.future();
    load->start();
    return future;
}

// ---------------------------------------------------------------------------------------

HomeScreen::HomeScreen(Env env, QWidget* parent)
    : QWidget(parent),
      LibraryRevisionListener(env.libraryRevision ? *env.libraryRevision
                                                  : LibraryEvents::instance().libraryRevision),
      env_(std::move(env)),
      textbook_(randomCuratedTextbook()) {
    setObjectName(QStringLiteral("home-screen"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("home-dashboard-scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    // The bar stands from the start (the body is nearly always taller than the window): the body's
    // width is final before its first layout, and the action plan never places its cards for a
    // width that a bar appearing after that layout takes away, which the window painted twice.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Hidden until there is a record: rebuildBody shows a loading or failure view in its place and
    // brings it back with the first data.
    scroll_->hide();
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("home-dashboard-body"));
    scroll_->setWidget(content_);
    rebuildHeader();
    column_->addWidget(scroll_, 1);
    // The hero cards are made with the screen: what they read ahead of its load (today's
    // activity) runs beside it, and the rest they take from it.
    if (env_.heroCards) {
        heroCards_ = env_.heroCards(content_);
        heroCards_->hide();
        if (auto* cards = dynamic_cast<HomeDashboardCards*>(heroCards_)) cards->awaitHost();
    }

    // The injected notifiers, clock and flags in env_ come first, and the app-wide ones stand in
    // when they are unset. The listeners capture this, so they must stay in subscriptions_, which
    // the destructor clears.
    Notifier<std::int64_t>& economy =
        env_.economyRevision ? *env_.economyRevision : EconomyRevision::listenable();
    subscriptions_.push_back(economy.listen([this](const std::int64_t&) { onEconomyChanged(); }));
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) resumed();
    });
    // The books strip offers generation only while it is on offer.
    subscriptions_.push_back(PracticeTextGenerationOffer::notifier().listen([this](const bool&) {
        if (data_) rebuildBody();
    }));
    // A new daily goal redraws the body from the record in hand without another load; rebuildBody
    // reads the goal afresh through goalMinutes().
    if (env_.settings)
        subscriptions_.push_back(env_.settings->dailyLoopTargetMinutes.listen([this](const int&) {
            if (data_) rebuildBody();
        }));
    // The workspace in reach first, so the first load is already the learner's.
    workspaceDependenciesChanged(env_.settings);
    // If the call above already handed over a workspace, updateActiveWorkspace has started a load
    // and started_ is 1. Loading here again would only supersede it, so this covers the case where
    // no workspace came.
    if (started_ == 0) startLoad();
}

HomeScreen::~HomeScreen() {
    // The listeners go first, so that a notification cannot reach a screen whose members and child
    // widgets are being destroyed.
    subscriptions_.clear();
}

QDateTime HomeScreen::now() const {
    return env_.now ? env_.now() : QDateTime::currentDateTime();
}

bool HomeScreen::feature(const QString& name) const {
    // The injected check decides alone when it is set. Otherwise the current app config does, and
    // while there is none each feature counts as off.
    if (env_.featureEnabled) return env_.featureEnabled(name);
    const std::optional<AppConfig> config = AppConfig::current();
    return config && config->isFeatureEnabled(name);
}

int HomeScreen::goalMinutes() const {
    return env_.settings ? env_.settings->dailyLoopTargetMinutes.value() : 15;
}

QString HomeScreen::level() const {
    // Trimmed and upper-cased so that a stored " b1 " names the same level as "B1", which is also
    // the level used without settings.
    return env_.settings ? env_.settings->targetProficiencyLevel.value().trimmed().toUpper()
                         : QStringLiteral("B1");
}

void HomeScreen::onLibraryRevisionChanged() {
    // Unlike an economy change, this starts a load even while one is running: the running one may
    // have read the library before the change. The generation number then drops the older result.
    startLoad();
}

void HomeScreen::updateActiveWorkspace(const ActiveWorkspace& workspace) {
    // Set before the load starts, since startLoad compares this id with the record's to decide
    // whether the old record may stay on screen.
    workspace_ = workspace;
    startLoad();
}

void HomeScreen::onEconomyChanged() {
    // A load runs economy and reward steps of its own. Ignoring changes while one is in flight
    // keeps a load from setting off the next one through its own writes.
    if (inFlight_ > 0) return;
    startLoad();
}

void HomeScreen::resumed() {
    // Coming back to the app reloads under the same rule, so a resume during a running load adds
    // no second one.
    onEconomyChanged();
}

void HomeScreen::startLoad() {
    // Each load carries the number it was started with. If load 1 is running when load 2 starts,
    // load 1 finds generation_ at 2 when it ends, and its result is dropped, whichever of them
    // ends first.
    const std::uint64_t generation = ++generation_;
    ++started_;
    ++inFlight_;
    // Another workspace starts again from the loading view; the same one keeps its record.
    if (data_ && data_->workspace.id != workspace_.id) data_.reset();
    // With a record of the same workspace still on screen, the body stays as it is until the new
    // one arrives. Without one, the old failure is cleared first, as rebuildBody would otherwise
    // show it in place of the loading view.
    if (!data_) {
        failure_.reset();
        rebuildBody();
    }
    QPointer<HomeScreen> self(this);
    auto done = loadHomeScreenData(env_.steps, workspace_, goalMinutes(), level(), textbook_);
    thenOn(done, QCoreApplication::instance(), [self, generation](QFuture<HomeScreenData> f) {
        if (!self) return;
        // Counted down before the generation check, because an overtaken load has ended too. If it
        // were skipped, inFlight_ would stay above zero and economy changes would be ignored from
        // then on.
        --self->inFlight_;
        if (generation != self->generation_) return;
        try {
            // result() throws the load's own exception if it failed, which is what the catch
            // blocks below sort. A failed reload also clears the record shown before, so the
            // failure view takes its place.
            self->data_ = f.result();
            ++self->dataVersion_;
            self->failure_.reset();
        } catch (const std::exception& e) {
            self->data_.reset();
            // The store's own words (SQLite's English) go to the log; the learner reads a sentence
            // of the interface language.
            self->failure_ = QString::fromUtf8(e.what());
            // This works because the load passes the step's exception on as it was thrown;
            // wrapping it in another type along the way would lose the foreign-file message.
            self->failedOnForeignFile_ = dynamic_cast<const ForeignDatabaseError*>(&e) != nullptr;
            CaptureLog::instance().log(QStringLiteral("home.load.failed"), {{"error", *self->failure_}});
        } catch (...) {
            self->data_.reset();
            self->failure_ = QStringLiteral("unknown failure");
            self->failedOnForeignFile_ = false;
            CaptureLog::instance().log(QStringLiteral("home.load.failed"), {{"error", *self->failure_}});
        }
        self->rebuildHeader();
        self->rebuildBody();
    });
}

void HomeScreen::showRecord(HomeScreenData data) {
    ++generation_;  // a load still running no longer applies
    data_ = std::move(data);
    // The new version number makes rebuildBody hand this record to the hero cards. inFlight_ is
    // left alone, since a load still running counts itself down when it ends.
    ++dataVersion_;
    failure_.reset();
    rebuildHeader();
    rebuildBody();
}

void HomeScreen::rebuildHeader() {
    // The stats stand in the header when there is a record and the screen is narrower than 960: at
    // 900 they show, at 960 they do not. resizeEvent tests the same limit and the two must stay
    // equal, or a resize would miss the switch or rebuild the header for nothing.
    const bool stats = data_ && width() < 960;
    // Without a record there are no stats to draw, so a header that has none can stay.
    if (header_ && built_ && stats == headerStats_ && !data_) return;
    const AppLocalizations& t = AppLocalizations::of(this);
    const QString eyebrow = localizedMorningEyebrow(t, now());
    // Without its stats the header shows no number of the load: a new load leaves it standing, so
    // the window paints it with the body, not again once the replaced one is gone.
    if (header_ && built_ && !stats && !headerStats_ && eyebrow == headerEyebrow_ &&
        t.homeTodayLoop() == headerTitle_)
        return;
    headerStats_ = stats;
    headerEyebrow_ = eyebrow;
    headerTitle_ = t.homeTodayLoop();
    built_ = true;
    QList<QWidget*> actions;
    if (stats)
        actions << new HomeHeaderStats({.streak = data_->dashboard.streak,
                                        .averageScore = data_->dashboard.avgScore,
                                        .errorCount = topErrorTotal(data_->dashboard),
                                        .activityByDay = data_->dashboard.activityByDay},
                                       this);
    auto* header = new DesktopHeader(
        {.eyebrow = eyebrow, .title = t.homeTodayLoop(), .actions = actions, .stackedBelowWidth = 880}, this);
    header->setObjectName(QStringLiteral("home-header"));
    // The new header takes the old one's place in the column, so it stays above the body. The old
    // one is hidden at once but deleted later, as this can run from within an event that is still
    // being handled.
    if (header_) {
        column_->replaceWidget(header_, header);
        header_->hide();
        header_->deleteLater();
    } else {
        column_->insertWidget(0, header);
    }
    header_ = header;
}

void HomeScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    const bool stats = data_ && width() < 960;
    if (stats != headerStats_) rebuildHeader();
    const int bodyWidth = bodyAreaWidth();
    // The body is rebuilt when the width crosses the breakpoint between one and two columns, not
    // at each step of a drag; within either layout Qt's own layouts do the stretching.
    if (data_ && homeBodyIsWide(bodyWidth) != wide_) rebuildBody();
}

void HomeScreen::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Showing the screen again reads the clock anew, so today's minutes, the calendar and the
    // companion follow the current day even if no load has run since.
    if (data_) rebuildBody();
}

void HomeScreen::rebuildBody() {
    const AppLocalizations& t = AppLocalizations::of(this);
    if (state_) {
        state_->hide();
        state_->deleteLater();
        state_ = nullptr;
    }
    if (!data_) {
        scroll_->hide();
        if (failure_)
            // Another program's file stays so until the learner moves it: no try helps.
            state_ = new EmptyState(
                {.title = t.homeErrorHeadline(),
                 .message = failedOnForeignFile_ ? t.libraryForeignFile() : t.homeErrorBodyUnread(),
                 .icon = TvIcon::info,
                 .key = QStringLiteral("home-load-failed")},
                this);
        else
            state_ = new LoadingState({.message = t.homeLoadingLoop(), .key = QStringLiteral("home-loading")},
                                      this);
        column_->addWidget(state_, 1);
        return;
    }
    scroll_->show();
    const HomeScreenData& d = *data_;
    const HomeScreenCallbacks& cb = env_.callbacks;
    const int bodyWidth = bodyAreaWidth();
    wide_ = homeBodyIsWide(bodyWidth);
    const int goal = goalMinutes();
    // Read once for the whole build: the minutes, the companion and the calendar then agree on
    // which day is today, even when midnight falls in between.
    const QDateTime clock = now();

    // Sections of the previous build go; the plan and the other areas' views stay.
    for (QWidget* w : sections_) {
        w->hide();
        w->deleteLater();
    }
    sections_.clear();
    // A widget holds one layout at a time, so the old one must go before the new one is made
    // below. Deleting it takes its nested layouts along but leaves the widgets, which is how the
    // plan, the cards and the growth slot survive a rebuild.
    delete content_->layout();

    QPointer<HomeScreen> self(this);
    HomeActionCallbacks actionCallbacks;
    actionCallbacks.onOpenCapture = cb.onOpenCaptureDetail;
    actionCallbacks.onPassage = cb.onReadText;
    actionCallbacks.onFreeSpeech = cb.onOpenCapture;
    actionCallbacks.onPitch = cb.onOpenPitch;
    std::vector<HomeActionSuggestion> plan, suggestions = homeActions(d.dashboard, t, actionCallbacks);
    std::optional<HomeActionSuggestion> lastTake;
    for (auto& s : suggestions) {
        // The first last-take suggestion leaves the plan and becomes the row further down; the
        // others keep their order. Out of three suggestions with one last-take, the plan gets two
        // cards.
        if (s.id == u"last-take" && !lastTake)
            lastTake = s;
        else
            plan.push_back(s);
    }
    const int minutes = minutesPracticedToday(d.dashboard.activityByDay, clock);
    HomeActionPlan::Config planConfig{
        .showGoalBar = true, .actions = plan, .minutesToday = minutes, .goalMinutes = goal};
    // The plan is updated in place, not made anew, because it carries the watch on the daily goal
    // and the state of an open celebration. A fresh one on each rebuild would forget that today's
    // goal had been reached.
    if (!plan_) {
        plan_ = new HomeActionPlan(planConfig, content_);
    } else {
        plan_->updateConfig(planConfig);
    }
    if (!heroCards_ && env_.heroCards) heroCards_ = env_.heroCards(content_);
    // Null when the factory made some other kind of widget. Such a widget is still placed in the
    // body, but it gets no growth column and no record.
    auto* cards = dynamic_cast<HomeDashboardCards*>(heroCards_);
    if (cards && !growthSlot_) {
        growthSlot_ = new QWidget(content_);
        growthSlot_->setObjectName(QStringLiteral("home-growth-column"));
        auto* slot = new QVBoxLayout(growthSlot_);
        slot->setContentsMargins(0, 0, 0, 0);
    }
    // Wide, the growth panel stands in the right column under the streak calendar.
    if (cards) cards->setGrowthHost(wide_ ? growthSlot_ : nullptr);
    // The cards show what this load read (the board, today's workout, the balances, the
    // challenge): one pass over the learner's history for the whole home.
    if (cards && cardsVersion_ != dataVersion_) {
        cardsVersion_ = dataVersion_;
        cards->showHostData({.dashboard = d.dashboard,
                             .workout = d.todayWorkout,
                             .planLoadFailed = d.planLoadFailed,
                             .balances = d.balances.value_or(std::map<std::string, std::int64_t>{}),
                             .challenge = d.activeChallenge});
    }
    if (!continueCard_ && env_.continueCard) continueCard_ = env_.continueCard(content_);
    if (!upgrades_ && env_.modelUpgrades) upgrades_ = env_.modelUpgrades(content_);

    const auto keep = [this](QWidget* w) {
        if (w) sections_.push_back(w);
        return w;
    };
    std::optional<int> daysLeft;
    // A challenge in any other state counts as none for the companion. The remaining days are
    // worked out in UTC, while the rest of the build uses the clock as it is.
    if (d.activeChallenge && d.activeChallenge->state == ChallengeState::active)
        daysLeft = static_cast<int>(d.activeChallenge->daysRemaining(clock.toUTC()));
    const CompanionFacts facts =
        companionFacts(d.dashboard.activityByDay, daysLeft, d.dashboard.streak, goal, clock);
    auto* companion = keep(new CompanionCard({.facts = facts,
                                              .onAction =
                                                  [self] {
                                                      if (self && self->env_.callbacks.onStartWorkout)
                                                          (void)self->env_.callbacks.onStartWorkout();
                                                  },
                                              .strip = !wide_},
                                             content_));
    const QString pair = languagePillName(t, d.workspace.l1Code) + QStringLiteral(" → ") +
                         languagePillName(t, d.workspace.l2Code);
    auto* calendar = keep(new StreakCalendarPanel({.streak = d.dashboard.streak,
                                                   .activityByDay = d.dashboard.activityByDay,
                                                   .protectedDays = d.dashboard.protectedDays,
                                                   .languagePairLabel = pair,
                                                   .now = clock,
                                                   .readDay = practiceDayReader()},
                                                  content_));
    auto* allExercises = keep(new TvButton({.onPressed = cb.onAllExercises,
                                            .label = t.homeAllExercises(),
                                            .kind = TvButtonKind::ghost,
                                            .size = TvButtonSize::sm,
                                            .key = QStringLiteral("home-all-exercises")},
                                           content_));
    QWidget* books = nullptr;
    // The strip needs both a picked book and the feature. An empty callback for generation tells
    // it that the offer is off.
    if (d.textbook && feature(QStringLiteral("library.textbooks")))
        books = keep(new HomeBooksStrip(
            d.textbook,
            {.onFindText = cb.onFindText,
             .onGenerateText =
                 PracticeTextGenerationOffer::isOffered() ? cb.onGenerateText : std::function<void()>{},
             .onOpenLibrary = cb.onOpenLibrary},
            content_));
    QWidget* errors = keep(makeTopErrorsCards(
        d.dashboard, feature(QStringLiteral("errors.grammar")),
        {.onOpenSound = cb.onOpenSound, .onShowAll = cb.onOpenErrors, .onOpenErrorsTab = cb.onOpenErrorsTab},
        content_));
    QWidget* last = lastTake ? keep(new LastTakeRow(*lastTake, content_)) : nullptr;

    auto* recent = keep(new QWidget(content_));
    recent->setObjectName(QStringLiteral("home-recent-captures"));
    {
        auto* col = new QVBoxLayout(recent);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(12);
        auto* all = new TvButton({.onPressed = cb.onOpenHistory,
                                  .label = t.homeShowAll(),
                                  .kind = TvButtonKind::ghost,
                                  .size = TvButtonSize::sm,
                                  .prefixIcon = TvIcon::history,
                                  .key = QStringLiteral("home-recent-show-all")});
        col->addWidget(makeHomeSectionHeader(t.homeRecent(), std::nullopt, all, recent));
        CaptureTimeline::Config timeline;
        timeline.capturesByDay = groupCapturesByDay(d.dashboard.recentCaptures);
        timeline.onOpen = cb.onOpenCaptureDetail;
        // The timeline can call this after the screen is gone, so it goes through the guarded
        // pointer. deleteCapture reports to the learner itself, and its future is not used here.
        timeline.onDelete = [self](const Capture& take) {
            if (self) (void)self->deleteCapture(take);
        };
        timeline.showWeekChart = false;
        timeline.collapsibleDays = false;
        timeline.emptyText = t.homeRecentEmpty();
        timeline.rows.settings = env_.settings;
        timeline.rows.detailReader = storedTakePayloadReader(&t);  // the score each take's review shows
        auto* list = new CaptureTimeline(std::move(timeline), recent);
        list->setObjectName(QStringLiteral("home-recent-timeline"));
        col->addWidget(list);
    }

    auto* outer = new QVBoxLayout(content_);
    const int pad = homeBodySidePadding(bodyWidth);
    outer->setContentsMargins(pad, 24, pad, 24);
    outer->setSpacing(20);
    const auto planBlock = [&](QVBoxLayout* into) {
        auto* block = new QVBoxLayout;
        block->setSpacing(12);  // between the plan and its link
        block->addWidget(plan_);
        block->addWidget(allExercises, 0, Qt::AlignLeft);
        into->addLayout(block);
    };
    // Two columns: the right one is fixed at 360 and the left takes the rest, so 1200 inside the
    // side padding leaves 820 after the gap of 20. The fixed widths on the companion and calendar
    // are set here alone, and both are new in each build, so they do not carry over into the
    // narrow layout.
    if (wide_) {
        auto* row = new QHBoxLayout;
        row->setSpacing(20);
        auto* left = new QVBoxLayout;
        left->setSpacing(20);
        if (continueCard_) left->addWidget(continueCard_);
        if (heroCards_) left->addWidget(heroCards_);
        if (upgrades_) left->addWidget(upgrades_);  // under the cards, as before
        planBlock(left);
        if (books) left->addWidget(books);
        if (errors) left->addWidget(errors);
        if (last) left->addWidget(last);
        left->addWidget(recent);
        left->addStretch(1);
        auto* right = new QVBoxLayout;
        right->setSpacing(20);
        companion->setFixedWidth(360);
        calendar->setFixedWidth(360);
        right->addWidget(companion);
        right->addWidget(calendar);
        if (growthSlot_) {
            growthSlot_->setFixedWidth(360);
            right->addWidget(growthSlot_);
        }
        right->addStretch(1);
        row->addLayout(left, 1);
        row->addLayout(right, 0);
        outer->addLayout(row);
    } else {
        outer->addWidget(companion);
        if (continueCard_) outer->addWidget(continueCard_);
        if (heroCards_) outer->addWidget(heroCards_);
        if (upgrades_) outer->addWidget(upgrades_);
        planBlock(outer);
        if (books) outer->addWidget(books);
        if (errors) outer->addWidget(errors);
        outer->addWidget(calendar);
        if (last) outer->addWidget(last);
        outer->addWidget(recent);
        outer->addStretch(1);
    }
    // Qt leaves a child hidden when it is added to a parent that is already visible, so the new
    // sections have to be shown explicitly. The kept widgets are shown too, since the hero cards
    // were hidden when the screen was made.
    for (QWidget* w : sections_) w->show();
    for (QWidget* w : {static_cast<QWidget*>(plan_), heroCards_, continueCard_, upgrades_})
        if (w) w->show();
    // The narrow layout does not place the growth slot; left visible, it would float over the body
    // at its old position.
    if (growthSlot_) growthSlot_->setVisible(wide_);
}

int HomeScreen::bodyAreaWidth() const {
    // The body's layouts go by the width of its whole area, its scroll bar included, so the bar
    // never moves a breakpoint (the screen's own width until the area has one).
    return scroll_->width() > 100 ? scroll_->width() : width();
}

// A calendar day's own read, on a library handle of its own.
StreakCalendarGrid::DayReader HomeScreen::practiceDayReader() const {
    const HomeLoadSteps steps = env_.steps;
    // Without both steps the calendar gets an empty reader. Otherwise the steps and the workspace
    // are copied into it, so a read goes on undisturbed if the screen goes away or changes
    // workspace.
    if (!steps.openLibrary || !steps.practiceDay) return {};
    const ActiveWorkspace workspace = workspace_;
    return [steps, workspace](const QDate& day) {
        return thenOn(steps.openLibrary(), QCoreApplication::instance(),
                      [steps, workspace, day](HomeLoadSteps::Library library) {
                          return thenOn(steps.practiceDay(library, workspace, day),
                                        QCoreApplication::instance(),
                                        [steps, library](QFuture<PracticeActivityDay> read) {
                                            // The library is closed whether the read succeeded or
                                            // failed, so it has to happen before result(), which
                                            // throws on failure. The future already holds the
                                            // day's value and does not need the library any
                                            // longer.
                                            if (steps.closeLibrary) (void)steps.closeLibrary(library);
                                            return read.result();  // a failure propagates
                                        });
                      })
            .unwrap();
    };
}

QFuture<void> HomeScreen::deleteCapture(const Capture& take) {
    const AppLocalizations& t = AppLocalizations::of(this);
    auto confirm = env_.confirmDelete ? env_.confirmDelete(this, t.homeDeleteTitle(), t.homeDeleteBody())
                                      : confirmHistoryDelete(this, t.homeDeleteTitle(), t.homeDeleteBody());
    // The confirmation and the deletion can outlast the screen. The steps are copied, so the
    // deletion still completes and closes its library, while whatever touches the screen checks
    // self first.
    QPointer<HomeScreen> self(this);
    HomeLoadSteps steps = env_.steps;
    return thenOn(confirm, QCoreApplication::instance(),
                  [self, steps, take](bool yes) -> QFuture<void> {
                      // A declined confirmation ends as an ordinary finished future, not as a
                      // failure.
                      if (!yes || !steps.openLibrary || !steps.deleteCapture)
                          return QtFuture::makeReadyFuture();
                      return thenOn(steps.openLibrary(), QCoreApplication::instance(),
                                    [self, steps, take](HomeLoadSteps::Library library) {
                                        return thenOn(
                                            steps.deleteCapture(library, take), QCoreApplication::instance(),
                                            [self, steps, library](QFuture<bool> removed) {
                                                if (steps.closeLibrary) (void)steps.closeLibrary(library);
                                                // Read after the close and before the check on self,
                                                // so a failed deletion reaches the caller of this
                                                // method even when the screen is gone.
                                                const bool gone = removed.result();  // a failure propagates
                                                if (!self) return;
                                                const AppLocalizations& texts = AppLocalizations::of(self);
                                                if (gone) {
                                                    // Every listening screen reloads, this one too.
                                                    const int before = self->started_;
                                                    Notifier<std::int64_t>& revision =
                                                        self->env_.libraryRevision
                                                            ? *self->env_.libraryRevision
                                                            : LibraryEvents::instance().libraryRevision;
                                                    revision.set(revision.value() + 1);
                                                    // If the revision's listeners include this screen,
                                                    // set() has already called startLoad and started_
                                                    // has moved, say from 3 to 4. If it is still 3, the
                                                    // reload is started here, so the deleted take leaves
                                                    // the list either way, with one load and not two.
                                                    if (self->started_ == before) self->startLoad();
                                                    TvSnackBar::show(self, texts.homeDeleted(), 4000);
                                                } else {
                                                    // The take was no longer there, so nothing changed
                                                    // in the library: the revision stays put and no
                                                    // screen reloads.
                                                    TvSnackBar::show(self, texts.homeAlreadyDeleted(), 4000);
                                                }
                                            });
                                    })
                          .unwrap();
                  })
        .unwrap();
}

}  // namespace tarvello::app
