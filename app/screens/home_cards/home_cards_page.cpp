/*
 * Loads one snapshot of the learner's data, builds the hero, growth and challenge cards from it,
 * and runs the challenge step that follows a workout. The snapshot comes either from the cards'
 * own chained reads in reload or from a host through showHostData; both store it in data_ and end
 * in rebuild, which drops the old cards and makes new ones. A generation number decides whether a
 * finished read may still be shown, and hostFed_ silences the cards' own loads once a host has
 * taken over. The challenge step is static and works on copies and guarded pointers, so it depends
 * on the window it runs over and not on this page.
 */
#include "screens/home_cards/home_cards_page.hpp"

#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "engine/dao/error_library.hpp"
#include "engine/library_events/library_events.hpp"
#include "l10n/app_localizations.hpp"
#include "screens/home/shell_env.hpp"
#include "screens/home_cards/challenge_card.hpp"
#include "screens/home_cards/clarity_painters.hpp"
#include "screens/home_cards/growth_panel.hpp"
#include "screens/home_cards/hero_card.hpp"
#include "services/activity/daily_activity.hpp"
#include "services/activity/daily_activity_watcher.hpp"
#include "services/rewards/economy_service.hpp"
#include "services/settings/settings_store.hpp"
#include "util/account/active_account.hpp"
#include "util/core/then_on.hpp"

namespace tarvello::app {

namespace {

// Whole minutes, an exact half rounded up, as the home body counts them (90 s is 2).
int minutesToday(const HomeDashboard& dashboard) {
    const QDate today = QDate::currentDate();
    // The first entry dated today, in local time, gives the answer, and a day without one gives 0.
    // 89 s is 1.48 minutes and shows as 1.
    for (const PracticeActivityDay& day : dashboard.activityByDay)
        if (day.day.date() == today) return static_cast<int>(std::llround(day.durationS() / 60.0));
    return 0;
}

}  // namespace

HomeDashboardCards::HomeDashboardCards(HomeCardsEnv env, QWidget* parent)
    : QWidget(parent), env_(std::move(env)) {
    setObjectName(QStringLiteral("home-dashboard-cards"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(24, 8, 24, 24);
    column_->setSpacing(20);
    // The stretch stays last: rebuild inserts the cards at indexes 0 and 1, so they keep to the
    // top and spare height falls below them.
    column_->addStretch(1);
    // hostFed_ is tested when the event arrives, not when the listener is made, so a host that
    // takes over later silences both listeners.
    subscriptions_.push_back(LibraryEvents::instance().libraryRevision.listen([this](const std::int64_t&) {
        if (!hostFed_) (void)reload();
    }));
    subscriptions_.push_back(EconomyRevision::listenable().listen([this](const std::int64_t&) {
        if (!hostFed_) (void)reload();
    }));
    // Today's activity is read at once, beside whatever reads the cards' data, so the hero's rings
    // need no read of their own after the cards are built.
    if (env_.openLibrary) {
        // Shared with the closures given to the heroes, so that the page and each later hero see
        // the same taken flag. The target is kept in seconds: 20 minutes become 1200.
        activityAhead_ = std::make_shared<ActivityAhead>();
        activityAhead_->targets.voiceSeconds =
            (env_.settings ? env_.settings->ambitionTargetMinutes.value()
                           : DailyActivityWatcher::kDefaultAmbitionMinutes) *
            60;
        // Noted before the read begins, so a change of the library during the read makes the
        // numbers differ and the result is not reused.
        activityAhead_->revision = LibraryEvents::instance().libraryRevision.value();
        activityAhead_->read = DailyActivityReader(env_.openLibrary).read(activityAhead_->targets);
    }
    // A turn later: a host that hands the cards its own read in the turn that made them spares
    // this one.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // With the widget as its context, the queued call is dropped if the cards are deleted
            // before the event loop gets to it.
            if (!hostFed_) (void)reload();
        },
        Qt::QueuedConnection);
}

// After this call only the host brings data, as nothing sets hostFed_ back to false. The new
// generation also outdates a reload already under way: it still closes its library, but its result
// is dropped.
void HomeDashboardCards::awaitHost() {
    hostFed_ = true;
    ++generation_;
}

void HomeDashboardCards::showHostData(HomeCardsData data) {
    hostFed_ = true;
    ++generation_;  // a read of the cards' own still under way no longer applies
    data_ = std::move(data);
    // Counts the snapshots put on show from either source; a read dropped as outdated does not
    // count.
    ++loads_;
    rebuild();
}

HomeDashboardCards::~HomeDashboardCards() = default;

// Worked out from the settings at each call and not stored, so the next reload or rebuild follows
// a changed workspace.
QString HomeDashboardCards::languageCode() const {
    return LauncherWorkspace::fromSettings(env_.settings).targetLanguage;
}

QString HomeDashboardCards::workspaceId() const {
    return LauncherWorkspace::fromSettings(env_.settings).key;
}

// Without a library opener or an account this does nothing and keeps the present cards. The
// returned future covers the opening and the start of the first query, not the steps chained after
// it, so its end does not mean that the cards are rebuilt; loadsFinished() tells that.
QFuture<void> HomeDashboardCards::reload() {
    if (!env_.openLibrary || !env_.account) return QtFuture::makeReadyFuture();
    // Of overlapping reloads only the last one started is shown. If loads 4 and 5 overlap,
    // generation_ is 5 when load 4 ends, and its data is dropped whichever ends first.
    const std::uint64_t generation = ++generation_;
    const std::string language = languageCode().toStdString();
    const std::string workspace = workspaceId().toStdString();
    // A bare pointer that the later steps follow, so the account has to outlive the whole chain of
    // reads.
    const ActiveAccount* account = env_.account;
    HomeCardsEnv env = env_;
    // The steps fill this record one after another and it reaches data_ only in finish, so the
    // cards do not show a half-loaded state.
    auto data = std::make_shared<HomeCardsData>();
    QPointer<HomeDashboardCards> self(this);
    // The library is closed before the checks, so that an outdated load, or one whose page is
    // gone, releases it too.
    const auto finish = [self, generation, data, env](const std::shared_ptr<ErrorLibrary>& library) {
        if (library && env.closeLibrary) (void)env.closeLibrary(library);
        if (!self || generation != self->generation_) return;
        self->data_ = *data;
        ++self->loads_;
        self->rebuild();
    };
    return thenOn(env_.openLibrary(), this, [=](const std::shared_ptr<ErrorLibrary>& library) {
        // Each part that fails leaves its neutral answer; the plan's failure shows on the card.
        // The slots are what the cards read of the history: the takes themselves are not needed.
        auto dashboard = onFailedOn(
            library->queryHomeDashboard(*account, language, workspace, HomeDashboardTakes::leftOut),
            self.data(), [] { return HomeDashboard{}; });
        (void)thenOn(dashboard, self.data(), [=](const HomeDashboard& got) {
            data->dashboard = got;
            // Without a loader the workout is an empty TodayWorkout. That differs from a failed
            // load, where workout stays unset and planLoadFailed is true.
            QFuture<TodayWorkout> plan = env.loadTodayWorkout ? env.loadTodayWorkout(library)
                                                              : QtFuture::makeReadyFuture(TodayWorkout{});
            (void)thenOn(plan, self.data(), [=](QFuture<TodayWorkout> done) {
                try {
                    // The step takes the future itself instead of its value, so a failed plan is
                    // thrown again here and can be told from an empty one.
                    data->workout = done.result();
                } catch (...) {
                    data->planLoadFailed = true;
                }
                auto balances = onFailedOn(library->queryRewardBalances(language, workspace), self.data(),
                                           [] { return std::map<std::string, std::int64_t>{}; });
                (void)thenOn(balances, self.data(), [=](const std::map<std::string, std::int64_t>& got) {
                    data->balances = got;
                    // The service has to live until activeChallenge has answered. Naming it in the
                    // last continuation is what makes the [=] there capture it.
                    auto service = std::make_shared<ChallengeService>(*library, account->key().toStdString(),
                                                                      language, workspace);
                    auto active = onFailedOn(service->activeChallenge(), self.data(),
                                             [] { return std::optional<Challenge>{}; });
                    (void)thenOn(active, self.data(), [=](const std::optional<Challenge>& challenge) {
                        (void)service;
                        data->challenge = challenge;
                        finish(library);
                    });
                });
            });
        });
    });
}

// The panel gets its parent when it is made, so moving it means building the cards again; the same
// host returns early to spare that. Before the first data the host is only remembered, as rebuild
// then does nothing.
void HomeDashboardCards::setGrowthHost(QWidget* host) {
    if (growthHost_ == host) return;
    growthHost_ = host;
    rebuild();
}

void HomeDashboardCards::rebuild() {
    // A resize or a new growth host can come before the first load, when there is nothing to build
    // from.
    if (!data_) return;
    // A panel in the host is not the pair's child: it goes by itself.
    QWidget* hostedGrowth = growth_ && growth_->parentWidget() != pair_ ? growth_ : nullptr;
    // Deletion waits for the event loop, so a callback of an old card that led here can still
    // return into it; hiding takes the card off the page meanwhile. The hero is not listed because
    // it is a child of pair_ and goes with it.
    for (QWidget* old : {static_cast<QWidget*>(pair_), static_cast<QWidget*>(challenge_), hostedGrowth})
        if (old) {
            old->hide();
            old->deleteLater();
        }
    // challenge_ is made again only when a challenge runs. Without this reset challengeCard()
    // would go on returning the widget about to be deleted.
    pair_ = nullptr;
    growth_ = nullptr;
    challenge_ = nullptr;
    const HomeCardsData& d = *data_;
    const AppLocalizations& texts = AppLocalizations::of(this);
    const int goal = env_.settings ? env_.settings->dailyLoopTargetMinutes.value() : 15;
    // The cards' callbacks hold this guarded pointer instead of a bare one, so a call that comes
    // after the page is gone does nothing.
    QPointer<HomeDashboardCards> self(this);

    pair_ = new QWidget(this);
    pair_->setObjectName(QStringLiteral("home-hero-pair"));
    // The 48 is the column's left and right margin of 24 each, so a pair has at least 860 for
    // itself: a width of 908 pairs, 907 stacks. With a growth host the hero stands alone.
    // resizeEvent repeats this condition and must stay equal to it, or each resize could rebuild
    // the cards.
    paired_ = !growthHost_ && width() >= kPairedWidth + 48;
    QLayout* pairLayout = paired_ ? static_cast<QLayout*>(new EqualHeightRow(pair_)) : new QVBoxLayout(pair_);
    pairLayout->setContentsMargins(0, 0, 0, 0);
    pairLayout->setSpacing(20);

    WorkoutHeroCard::Config hero;
    hero.minutesLabel =
        QStringLiteral("%1 / %2 %3").arg(minutesToday(d.dashboard)).arg(goal).arg(texts.homeStatMin());
    hero.workout = d.workout;
    hero.loadFailed = d.planLoadFailed;
    hero.onStart = [self] {
        if (self) (void)self->startWorkout();
    };
    hero.onOpenBlock = [self](const WorkoutBlock& block) {
        if (!self) return;
        if (self->env_.openBlock)
            self->env_.openBlock(block);
        else
            (void)self->startWorkout();
    };
    if (env_.openLibrary) {
        // The closure holds copies of the environment and of the shared early read, not the page,
        // so it can be called without it.
        HomeCardsEnv env = env_;
        // The first hero takes the read begun with the cards, while nothing has changed since.
        hero.readActivity = [env, ahead = activityAhead_](const DailyActivityTargets& targets) {
            // The early read serves once, for equal targets and an unchanged library. If it began
            // at revision 7 and the library is now at 8, or an earlier hero took it, a new read
            // starts.
            if (ahead && !ahead->taken && ahead->targets == targets &&
                ahead->revision == LibraryEvents::instance().libraryRevision.value()) {
                ahead->taken = true;
                return ahead->read;
            }
            return DailyActivityReader(env.openLibrary).read(targets);
        };
    }
    hero.ambitionMinutes = env_.settings ? &env_.settings->ambitionTargetMinutes : nullptr;
    hero_ = new WorkoutHeroCard(std::move(hero), pair_);
    pairLayout->addWidget(hero_);

    LearningGrowthPanel::Config growth;
    growth.ledgerBalances = d.balances;
    growth.workspaceId = workspaceId();
    growth.languageCode = languageCode();
    growth.recentCaptures = d.dashboard.recentCaptures;
    growth.takeSlots = d.dashboard.takeSlots;
    growth.averageScore = d.dashboard.avgScore;
    growth.onOpenXp = [self] {
        if (self && self->env_.openXpHistory) self->env_.openXpHistory(self);
    };
    growth.onOpenCrystals = [self] {
        if (self && self->env_.openRewards) self->env_.openRewards(self);
    };
    // A host without a layout cannot take the panel, which then goes under the hero, since paired_
    // is already false for any host.
    if (growthHost_ && growthHost_->layout()) {
        growth_ = new LearningGrowthPanel(std::move(growth), growthHost_);
        growthHost_->layout()->addWidget(growth_);
        // The show of pair_ at the end does not reach a panel that lives in the host.
        growth_->show();
    } else {
        growth_ = new LearningGrowthPanel(std::move(growth), pair_);
        pairLayout->addWidget(growth_);
    }
    // Old cards may still sit in the column waiting for deletion; inserting at 0, and the
    // challenge at 1, puts the new ones above them.
    column_->insertWidget(0, pair_);

    if (d.challenge) {
        challenge_ =
            new ChallengeCard({.challenge = *d.challenge, .now = QDateTime::currentDateTimeUtc()}, this);
        column_->insertWidget(1, challenge_);
    }
    pair_->show();
}

void HomeDashboardCards::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only crossing the limit rebuilds: going from 900 to 920 does, going from 920 to 1200 just
    // stretches the cards. Before the first data there is no layout to change.
    if (data_ && (!growthHost_ && width() >= kPairedWidth + 48) != paired_) rebuild();
}

QFuture<void> HomeDashboardCards::startWorkout() {
    if (!env_.startWorkout) return QtFuture::makeReadyFuture();
    // The step after the workout outlives this page: coming back may start the home afresh.
    QPointer<QWidget> context = window();
    // Copied before the wait, because the page may be gone when the learner returns. The window
    // carries the challenge step, while the page pointer only tells whether a new offer still
    // fits.
    HomeCardsEnv env = env_;
    const std::optional<Challenge> running = data_ ? data_->challenge : std::nullopt;
    QPointer<QWidget> page(this);
    return thenOn(env_.startWorkout(), context.data(), [env, context, running, page] {
        if (context) (void)runChallengeStep(env, context, running, page);
    });
}

// Unlike the future of startWorkout, which ends once this step has been started, the one returned
// here lasts until the step has called its end.
QFuture<void> HomeDashboardCards::challengeStep() {
    return runChallengeStep(env_, window(), data_ ? data_->challenge : std::nullopt, this);
}

// Reads the streak, then the finished plan days, then the path facts, and hands them to
// settleAndOffer. Without a library opener, an account or a window it ends at once.
QFuture<void> HomeDashboardCards::runChallengeStep(HomeCardsEnv env, QWidget* over,
                                                   std::optional<Challenge> running,
                                                   QPointer<QWidget> asker) {
    if (!env.openLibrary || !env.account || !over) return QtFuture::makeReadyFuture();
    // Language and workspace are fixed here for the whole step, so a change of settings during the
    // reads or dialogs cannot mix two workspaces.
    const LauncherWorkspace home = LauncherWorkspace::fromSettings(env.settings);
    const std::string language = home.targetLanguage.toStdString();
    const std::string workspace = home.key.toStdString();
    const ActiveAccount* account = env.account;
    QPointer<QWidget> ctx(over);
    // The steps are nested callbacks, so no single future spans them; this promise stands for the
    // whole and is finished by done, or below when the opening fails.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // Every end closes the library; a changed challenge shows on the pages that list it.
    const auto done = [promise, env](const std::shared_ptr<ErrorLibrary>& library, bool changed) {
        // The revision is bumped last, after the close has been asked for and the promise
        // finished, because the bump makes listening cards reload and open a library of their own.
        if (library && env.closeLibrary) (void)env.closeLibrary(library);
        if (!promise->future().isFinished()) promise->finish();
        if (changed) LibraryEvents::instance().bumpLibraryRevision();
    };
    auto opened = thenOn(env.openLibrary(), over, [=](const std::shared_ptr<ErrorLibrary>& library) {
        auto service =
            std::make_shared<ChallengeService>(*library, account->key().toStdString(), language, workspace);
        // Only the streak is read of the board: its slots, not its takes.
        auto dashboard = onFailedOn(
            library->queryHomeDashboard(*account, language, workspace, HomeDashboardTakes::leftOut),
            ctx.data(), [] { return HomeDashboard{}; });
        (void)onFailedOn(
            thenOn(dashboard, ctx.data(),
                   [=](const HomeDashboard& got) {
                       // One moment serves the settlement, the offer and the acceptance, so they
                       // agree even when a dialog stays open for minutes.
                       const QDateTime now = QDateTime::currentDateTimeUtc();
                       const std::int64_t streak = got.streak;
                       // The running challenge's local days up to today whose plan is done.
                       const QDate first =
                           running ? running->startedAt.toLocalTime().date() : QDate::currentDate();
                       auto counted = std::make_shared<std::int64_t>(0);
                       // At most eight days are listed, from the first on. A challenge begun on
                       // the 14th and looked at on the 17th gives four days; one begun 20 days ago
                       // gives its first eight; with none running, only today is listed.
                       auto days = std::make_shared<std::vector<std::string>>();
                       for (QDate day = first; day <= QDate::currentDate() && days->size() < 8;
                            day = day.addDays(1))
                           days->push_back(day.toString(Qt::ISODate).toStdString());
                       // Day by day; each pending read holds the loop, which holds itself weakly.
                       auto next = std::make_shared<std::function<void(std::size_t)>>();
                       // A strong pointer inside the function that it points to would form a cycle
                       // and never be freed.
                       std::weak_ptr<std::function<void(std::size_t)>> weakNext = next;
                       *next = [=](std::size_t i) {
                           if (!ctx) return done(library, false);
                           if (i < days->size()) {
                               // The lock finds the function alive: the first call runs while next
                               // is in scope, and each later one comes through the pointer kept by
                               // the read before it.
                               auto keep = weakNext.lock();
                               (void)thenOn(library->queryWorkoutPlanForDay((*days)[i], workspace),
                                            ctx.data(), [=](QFuture<std::optional<WorkoutPlanRow>> row) {
                                                // A day whose read fails, or that has no plan,
                                                // counts as not done, and the loop goes on with the
                                                // next day.
                                                try {
                                                    const auto got = row.result();
                                                    if (got && got->status == WorkoutPlanStatus::completed)
                                                        ++*counted;
                                                } catch (...) {
                                                }
                                                (*keep)(i + 1);
                                            });
                               // The answer of the read carries the loop on, so the code below
                               // runs once, when i has reached the number of days.
                               return;
                           }
                           // The learner's path feeds the offer and a path-stage settlement.
                           auto path = onFailedOn(
                               readChallengePathFacts(
                                   *library, language, workspace,
                                   running ? std::optional<QDateTime>(running->startedAt) : std::nullopt),
                               ctx.data(), [] { return ChallengePathFacts{}; });
                           (void)thenOn(path, ctx.data(), [=](const ChallengePathFacts& facts) {
                               // The callback passed here closes the library and finishes the
                               // promise, so the library stays open through both dialogs.
                               settleAndOffer(service, ctx, asker,
                                              {.streakDays = streak,
                                               .planDaysCompleted = *counted,
                                               .stageCompleted = facts.stageCompleted},
                                              facts.hasCurrentStep, now,
                                              [=](bool changed) { done(library, changed); });
                           });
                       };
                       (*next)(0);
                   }),
            ctx.data(), [=] { done(library, false); });
    });
    (void)onFailedOn(opened, over, [promise] {
        // With the opening failed there is no library to close, only a waiting caller to release.
        if (!promise->future().isFinished()) promise->finish();
    });
    return promise->future();
}

// Settles, shows the outcome, asks for an offer and accepts it, each step starting in the answer
// to the one before. So the outcome is closed before an offer appears, and the service is asked
// for one only after the refresh.
void HomeDashboardCards::settleAndOffer(std::shared_ptr<ChallengeService> service, QPointer<QWidget> ctx,
                                        QPointer<QWidget> asker, ChallengeProgressInput input,
                                        bool hasCurrentPathStep, QDateTime now,
                                        std::function<void(bool changed)> done) {
    // A failed refresh counts as nothing settled, and an offer is still asked for.
    auto settled = onFailedOn(service->refresh(input, now), ctx.data(),
                              [] { return std::optional<ChallengeSettlement>{}; });
    (void)thenOn(settled, ctx.data(), [=](const std::optional<ChallengeSettlement>& settlement) {
        const bool ended = settlement && settlement->challenge.state != ChallengeState::active;
        QFuture<void> shown =
            settlement ? showChallengeSettlement(ctx, *settlement) : QtFuture::makeReadyFuture();
        (void)thenOn(shown, ctx.data(), [=] {
            auto offer = onFailedOn(service->offer(input.streakDays, hasCurrentPathStep, now), ctx.data(),
                                    [] { return std::optional<ChallengeOffer>{}; });
            (void)thenOn(offer, ctx.data(), [=](const std::optional<ChallengeOffer>& offered) {
                // Offered only on the Home the learner still sees: on a slow machine the reads can end
                // after they went to another screen, over which the offer would stand in their way.
                // Nothing is lost: the next workout's step offers again.
                if (!offered || !ctx || !asker || !asker->isVisible()) return done(settlement.has_value());
                (void)thenOn(showChallengeOffer(ctx, *offered), ctx.data(),
                             [=](const std::optional<std::int64_t>& stake) {
                                 // No stake means the learner declined; the step then reports a
                                 // change only if something was settled before.
                                 if (!stake) return done(ended || settlement.has_value());
                                 (void)thenOn(service->accept(now, *offered, *stake), ctx.data(),
                                              [service, done](QFuture<std::optional<Challenge>>) {
                                                  // The service's own steps run on it until here.
                                                  (void)service;
                                                  // The continuation takes the future without reading
                                                  // its result, so the step also ends, and the library
                                                  // closes, when the acceptance failed.
                                                  done(true);
                                              });
                             });
            });
        });
    });
}

}  // namespace tarvello::app
