// Open → painted for the practice screens over generated learners of 500, 5,000 and 20,000 takes with
// stored analyses: the home shell at 1600 × 900 selects a destination (or starts today's workout, or opens
// the word coach on the learner's most frequent error word), its screen loads from the learner's database
// through the App's own reads, and the time stops once the screen holds its data and the window's frame is
// painted. Between openings the shell shows a destination without a screen, outside the time.
// TARVELLO_BENCH_REAL_WINDOW=1, under an X server (xvfb-run -a), opens the shell in a real top-level
// window and paints it there, so the figure holds what the learner's window adds (its backing store,
// its flush, the window's own resize); there BM_HomeFromHistoryToLastPaint also goes to Home from
// History as a learner clicks and times the window's own paints, to the last one.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLayout>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>

#include "channels/local_messenger.hpp"
#include "data/content/content_assets.hpp"
#include "data/language_registry.hpp"
#include "data/prosody/scripts/bundled_script.hpp"
#include "engine/capture/bench/generated_learner.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "l10n/localization.hpp"
#include "screens/curriculum/curriculum_screen.hpp"
#include "screens/errors/errors_screen.hpp"
#include "screens/history/history_screen.hpp"
#include "screens/home/home_shell.hpp"
#include "screens/home/routed_shell.hpp"
#include "screens/home_cards/hero_card.hpp"
#include "screens/home_cards/home_cards_page.hpp"
#include "screens/home_dashboard/home_screen.hpp"
#include "screens/library/library_destination.hpp"
#include "screens/library/script_shelf_screen.hpp"
#include "screens/sounds/app_sounds.hpp"
#include "screens/sounds/sounds_catalogue_screen.hpp"
#include "screens/word_coach/word_coach_entry.hpp"
#include "screens/workout/workout_screen.hpp"
#include "services/curriculum/curriculum_path.hpp"
#include "services/exercises/exercise_dispatch.hpp"
#include "services/prefs/preference_store.hpp"
#include "services/settings/settings_store.hpp"
#include "services/workout/workout_service.hpp"
#include "testsupport/wait/settled.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/account/active_account.hpp"
#include "util/capture_log/capture_log.hpp"

using namespace tarvello::app;

namespace {

// One generated learner: the account, its settings (the defaults: French for English speakers, B1)
// and its database.
struct Learner {
    ActiveAccount account;
    std::unique_ptr<PreferenceStore> prefs;
    CaptureLog log;
    std::shared_ptr<SettingsStore> settings;
};

// The learners of a run, each an account of its own in one data folder, written once. With
// TARVELLO_BENCH_LEARNERS naming a folder, the learners are kept there and a later run of the same
// build reads them instead of writing them again (the larger ones take minutes to write).
struct Learners {
    QTemporaryDir home{
        (QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath()) +
        QStringLiteral("/tv-screens-XXXXXX")};
    QString kept = qEnvironmentVariable("TARVELLO_BENCH_LEARNERS");
    std::map<int, std::unique_ptr<Learner>> made;
    Learners() {
        if (!kept.isEmpty()) QDir().mkpath(kept);
        qputenv("XDG_DATA_HOME", (kept.isEmpty() ? home.path() : kept).toUtf8());
    }

    Learner& of(int takes) {
        auto& slot = made[takes];
        if (!slot) {
            slot = std::make_unique<Learner>();
            ActiveAccount& account = slot->account;
            account.setKey(QStringLiteral("acct_learner_%1").arg(takes));
            // The learner is written where the account's database lives, so the screens' own
            // opens find it.
            const QString folder = settled(account.dataDir());
            const QString written = folder + QStringLiteral("/.bench-learner-written");
            if (kept.isEmpty() || !QFileInfo::exists(written)) {
                (void)generateLearner(folder, takes);
                (void)QFile(written).open(QIODevice::WriteOnly);
            }
            slot->prefs = std::make_unique<PreferenceStore>(ActiveAccount::preferencesPath());
            slot->settings = settled(SettingsStore::load(
                *slot->prefs, account, [&account] { return ErrorLibrary::open(account, NotationServices{}); },
                slot->log));
        }
        return *slot;
    }
};

Learners& learners() {
    static auto* made = new Learners;  // its databases close at the end of main
    return *made;
}

// The engine's channels; nothing answers them, and the screens' reads never wait on one.
tarvello::channels::LocalMessengerPair& channelsOfNoEngine() {
    static auto* pair = new tarvello::channels::LocalMessengerPair;
    return *pair;
}

// No exercise kind launches in the bench; the screens only list them.
const ExerciseLaunchers& noLaunchers() {
    static const ExerciseLaunchers none;
    return none;
}

// The hero cards of the home screen last built (kept here: a search of the window's widgets on
// every turn of the wait would put the bench's own walk into the figure).
QPointer<HomeDashboardCards>& homeCardsShown() {
    static QPointer<HomeDashboardCards> cards;
    return cards;
}

// The shell's destinations built the way the App builds them, over the learner's account.
ShellEnvPtr shellOver(Learner& learner) {
    const ActiveAccount& account = learner.account;
    SettingsStore* store = learner.settings.get();
    auto& messenger = channelsOfNoEngine().app();
    const auto open = [&account, &messenger] { return ErrorLibrary::open(account, messenger); };
    auto env = std::make_shared<ShellEnv>();
    env->account = &account;
    env->settings = store;
    // Without it the shell finds no curriculum for the learner's language and goes home instead.
    env->curriculumAvailable = [](const QString& language) {
        return curriculumAvailableForLanguage(language);
    };
    env->openLibrary = open;
    env->closeLibrary = [](const std::shared_ptr<ErrorLibrary>& library) { return library->close(); };
    // The whole home the learner sees: the dashboard with the hero cards (today's workout, the
    // growth panel, the challenge) in its body, as the App wires them.
    env->homeScreen = [&account, open, store](QWidget* parent, HomeShellOps) -> QWidget* {
        HomeScreen::Env h;
        h.settings = store;
        h.steps = appHomeLoadSteps(account, open, [](const QString&, const nlohmann::ordered_json&) {
            return QtFuture::makeReadyFuture();
        });
        h.heroCards = [&account, open, store](QWidget* p) -> QWidget* {
            HomeCardsEnv c;
            c.openLibrary = open;
            c.closeLibrary = [](const std::shared_ptr<ErrorLibrary>& library) { return library->close(); };
            c.account = &account;
            c.settings = store;
            c.loadTodayWorkout = [&account, store](const std::shared_ptr<ErrorLibrary>& library) {
                const LauncherWorkspace workspace = LauncherWorkspace::fromSettings(store);
                WorkoutService service(library, workspace.key, workspace.targetLanguage);
                service.setAccountKey(account.key());
                return service.loadToday(store->dailyLoopTargetMinutes.value());
            };
            auto* cards = new HomeDashboardCards(std::move(c), p);
            cards->layout()->setContentsMargins(0, 0, 0, 0);
            homeCardsShown() = cards;
            return cards;
        };
        return new HomeScreen(std::move(h), parent);
    };
    env->errorsScreen = [open, store](QWidget* parent) -> QWidget* {
        ErrorsScreen::Env e;
        e.settings = store;
        e.openLibrary = open;
        return new ErrorsScreen(std::move(e), parent);
    };
    env->historyScreen = [open](QWidget* parent) -> QWidget* {
        HistoryScreenEnv h;
        h.openLibrary = open;
        return new HistoryScreen(std::move(h), parent);
    };
    env->languageScreen = [&messenger, &account, store](QWidget* parent) -> QWidget* {
        return new LanguageHomeScreen(appSoundsServices(messenger, account, store, noLaunchers()), parent);
    };
    env->curriculumScreen = [open, store](QWidget* parent) -> QWidget* {
        CurriculumScreen::Env c;
        c.settings = store;
        c.openLibrary = open;
        return new CurriculumScreen(std::move(c), parent);
    };
    // The shelf of texts with the learner's error words as hints; the exercises tab is not opened.
    env->libraryScreen = [&learner, open, store](QWidget* parent) -> QWidget* {
        const auto shelf = [&learner, open, store](QWidget* p) -> QWidget* {
            ScriptShelfEnv e;
            e.sources = {[](const QString& language) { return ScriptRepository::loadForLanguage(language); },
                         nullptr, learner.prefs.get()};
            e.settings = store;
            const std::optional<QString> language = store->l2Language.value();
            const std::optional<QString> workspace = ActiveWorkspace::fromSettings(*store).id;
            e.commonErrorHints = [open, language, workspace] {
                return loadPracticeTextCommonErrorHints(open, language, workspace);
            };
            return new ScriptShelfScreen(std::move(e), {}, p);
        };
        return new LibraryDestination({.shelf = shelf}, parent);
    };
    // Today's workout as the App loads it and builds its page.
    env->loadTodayWorkout = [&account](const std::shared_ptr<ErrorLibrary>& library,
                                       const LauncherWorkspace& workspace, int minutes) {
        WorkoutService service(library, workspace.key, workspace.targetLanguage);
        service.setAccountKey(account.key());
        return service.loadToday(minutes);
    };
    env->workoutScreen = [&account, open](const WorkoutPageInputs& in) -> QWidget* {
        WorkoutScreenEnv w;
        auto service =
            std::make_shared<WorkoutService>(in.library, in.workspace.key, in.workspace.targetLanguage);
        service->setAccountKey(account.key());
        w.service = service;
        w.workout = in.workout;
        w.dailyMinutes = in.dailyTargetMinutes;
        w.readActivity = [open](const DailyActivityTargets& targets) {
            return DailyActivityReader(open).read(targets);
        };
        return new WorkoutScreen(std::move(w));
    };
    return env;
}

// The screens declare no Q_OBJECT, so findChildren<Screen*> would match any widget. The screen
// found is kept for the rest of the opening: walking a built screen's thousand widgets on every
// turn of the wait would put the bench's own search into the figure.
template <class Screen>
Screen* shown(QWidget* root) {
    static QPointer<QWidget> last;
    if (auto* s = dynamic_cast<Screen*>(last.data()); s && s->isVisible() && root->isAncestorOf(s)) return s;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (auto* s = dynamic_cast<Screen*>(w); s && s->isVisible()) {
            last = w;
            return s;
        }
    return nullptr;
}

// Whether the destination's screen holds what it loaded.
bool holdsItsData(NavItem item, QWidget* root) {
    switch (item) {
        case NavItem::home: {
            // Its last paint: the dashboard's data, the hero cards' and the hero's activity rings.
            const HomeScreen* s = shown<HomeScreen>(root);
            if (!s || !s->data() || s->loadsInFlight() != 0) return false;
            const HomeDashboardCards* cards = homeCardsShown().data();
            return cards && s->isAncestorOf(cards) && cards->loadsFinished() > 0 && cards->hero() &&
                   cards->hero()->activityReads() > 0;
        }
        case NavItem::errors: {
            const ErrorsScreen* s = shown<ErrorsScreen>(root);
            return s && s->view();
        }
        case NavItem::history: {
            const HistoryScreen* s = shown<HistoryScreen>(root);
            return s && s->isLoaded();
        }
        case NavItem::language: {
            const SoundsCatalogueScreen* s = shown<SoundsCatalogueScreen>(root);
            return s && s->isLoaded() && s->slipsRead();
        }
        case NavItem::curriculum: {
            const CurriculumScreen* s = shown<CurriculumScreen>(root);
            return s && s->hasCompletedFor(s->track().key());
        }
        case NavItem::library: {
            const ScriptShelfScreen* s = shown<ScriptShelfScreen>(root);
            return s && s->isLoaded();
        }
        default:
            return true;
    }
}

// What the destination shows while it has not loaded, for the error of a screen that never does.
QString describe(NavItem item, QWidget* root) {
    if (item == NavItem::home) {
        const HomeScreen* s = shown<HomeScreen>(root);
        if (!s) return QStringLiteral("no home screen shown");
        return QStringLiteral("home: data %1, loads in flight %2, failure %3")
            .arg(s->data() ? 1 : 0)
            .arg(s->loadsInFlight())
            .arg(s->failure().value_or(QStringLiteral("none")));
    }
    return QStringLiteral("the screen did not load within a minute");
}

bool realWindow() {
    return qEnvironmentVariableIntValue("TARVELLO_BENCH_REAL_WINDOW") == 1;
}

struct ShellWindow {
    QWidget root;
    LocalizationScope texts{&root, AppLocale::fromTag(u"en")};
    HomeShell* shell;
    QImage frame{1600, 900, QImage::Format_ARGB32_Premultiplied};
    explicit ShellWindow(Learner& learner) {
        tarvello::tokens::TvThemeScope::install(&root, tarvello::tokens::tvTheme());
        if (!realWindow()) root.setAttribute(Qt::WA_DontShowOnScreen);
        root.resize(1600, 900);
        shell = new HomeShell(shellOver(learner), &root);
        shell->setGeometry(root.rect());
        root.show();
        leave();
    }
    // A destination without a screen of its own, and the last one's widgets gone.
    void leave() {
        shell->selectNav(NavItem::together);
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    void paint() {
        if (realWindow()) return root.repaint();  // into the window's backing store, flushed
        QPainter p(&frame);
        root.render(&p);
    }
};

void openToPainted(benchmark::State& state, NavItem item) {
    ShellWindow window(learners().of(int(state.range(0))));
    for (auto _ : state) {
        window.shell->selectNav(item);
        QElapsedTimer guard;
        guard.start();
        while (!holdsItsData(item, &window.root)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            // A shell that leaves the destination (one it finds unavailable) never shows its screen.
            if (const NavItem now = ShellState::instance().activeNavItem.value(); now != item) {
                state.SkipWithError(QStringLiteral("the shell went to %1 instead")
                                        .arg(NavItemMeta::name(now))
                                        .toStdString()
                                        .c_str());
                return;
            }
            // A screen that never loads is a fault to report, not a figure.
            if (guard.elapsed() > 60'000) {
                state.SkipWithError(describe(item, &window.root).toStdString().c_str());
                return;
            }
        }
        window.paint();
        state.PauseTiming();
        window.leave();
        state.ResumeTiming();
    }
}

// Waits for `ready` as the shell's reads answer; false (and the bench skipped) after a minute.
template <class Ready>
bool waitFor(benchmark::State& state, Ready ready, const char* what) {
    QElapsedTimer guard;
    guard.start();
    while (!ready()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (guard.elapsed() > 60'000) {
            state.SkipWithError(what);
            return false;
        }
    }
    return true;
}

// Today's workout started from the shell, as home's card starts it: the plan is loaded and its
// page pushed and painted. The page is popped between openings, outside the time.
void workoutOpenToPainted(benchmark::State& state) {
    ShellWindow window(learners().of(int(state.range(0))));
    for (auto _ : state) {
        QFuture<void> started = window.shell->startWorkout();
        if (!waitFor(
                state, [&] { return shown<WorkoutScreen>(&window.root) != nullptr; },
                "the workout page never showed"))
            return;
        window.paint();
        state.PauseTiming();
        window.shell->navigator()->popToRoot();
        // The start ends with its page: a start that never ends would keep its library open.
        if (!waitFor(
                state, [&] { return started.isFinished(); }, "the workout's start never ended"))
            return;
        window.leave();
        state.ResumeTiming();
    }
}

// The word coach as the errors review opens it on a word: the word's newest occurrence, its
// history and the learner's patterns are read, then the dialog is built over the window and painted.
void wordCoachOpenToPainted(benchmark::State& state) {
    Learner& learner = learners().of(int(state.range(0)));
    ShellWindow window(learner);
    const ActiveWorkspace workspace = ActiveWorkspace::fromSettings(*learner.settings);
    auto& messenger = channelsOfNoEngine().app();
    const ActiveAccount& account = learner.account;
    const ErrorLibraryHandleOpener open = [&account, &messenger] {
        return ErrorLibrary::open(account, messenger);
    };
    const std::shared_ptr<ErrorLibrary> library = settled(open());
    const HomeDashboard board = settled(
        library->queryHomeDashboard(account, workspace.l2Code.toStdString(), workspace.id.toStdString()));
    settled(library->close());
    if (board.topWords.empty()) {
        state.SkipWithError("the learner has no error word");
        return;
    }
    WordCoachEntryEnv& entry = wordCoachEntryEnv();
    entry.openLibrary = open;
    entry.settings = learner.settings.get();
    entry.log = &learner.log;
    QPointer<QWidget> dialog;
    entry.show = [&dialog](QWidget* context, WordCoachDialogInputs in) -> QWidget* {
        auto* d = new WordCoachDialog(std::move(in), context->window());
        d->setGeometry(context->window()->rect());
        d->show();
        dialog = d;
        return d;
    };
    for (auto _ : state) {
        QFuture<void> closed = openWordPracticeForAggregate(
            &window.root, board.topWords.front(), workspace.l1Code, workspace.l2Code, workspace.id, open);
        if (!waitFor(
                state, [&] { return !dialog.isNull(); }, "the word coach never opened"))
            return;
        window.paint();
        state.PauseTiming();
        delete dialog.data();
        if (!waitFor(
                state, [&] { return closed.isFinished(); }, "the word coach's opening never ended"))
            return;
        window.leave();
        state.ResumeTiming();
    }
    entry = WordCoachEntryEnv{};
}

// The paints of one screen's widgets after a moment, as the window delivers them: when each
// came, and which were the dashboard body's own (its widget named "home-dashboard-body").
class PaintTrace final : public QObject {
  public:
    struct Paint {
        qint64 ns;
        QString widget;
        QRect rect;
    };
    PaintTrace() { qApp->installEventFilter(this); }
    ~PaintTrace() override { qApp->removeEventFilter(this); }
    // From the click: nothing is counted until the screen to watch is known.
    void restart() {
        screen_ = nullptr;
        paints.clear();
        animationFrames = 0;
        clock.start();
    }
    void watch(QWidget* screen) { screen_ = screen; }
    int bodyPaints() const {
        return int(std::count_if(paints.begin(), paints.end(),
                                 [](const Paint& p) { return p.widget == u"home-dashboard-body"; }));
    }
    qint64 lastNs() const { return paints.empty() ? 0 : paints.back().ns; }
    std::vector<Paint> paints;
    int animationFrames = 0;
    QElapsedTimer clock;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !screen_) return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || (w != screen_ && !screen_->isAncestorOf(w))) return false;
        const QRegion region = static_cast<QPaintEvent*>(event)->region();
        // The companion's mascot and the hero's rings animate: each frame repaints their square (and
        // what lies under it), no paint of the screen's layout. Two frames at once come as one paint
        // of the body whose region is their two squares (its bounding rect spans the page): each
        // square is judged.
        static const QRegularExpression animated(QStringLiteral("^(mascot-.*|coach-rings)$"));
        const QList<QWidget*> animations = screen_->findChildren<QWidget*>(animated);
        const auto ofAnAnimation = [&](const QRect& r) {
            if (r.width() > 240 || r.height() > 240) return false;
            const QRect inWindow(w->mapTo(w->window(), r.topLeft()), r.size());
            return std::any_of(animations.begin(), animations.end(), [&](const QWidget* m) {
                return m->isVisible() && QRect(m->mapTo(m->window(), QPoint()), m->size()).contains(inWindow);
            });
        };
        if (!region.isEmpty() && std::all_of(region.begin(), region.end(), ofAnAnimation)) {
            ++animationFrames;
            return false;
        }
        const QRect rect = region.boundingRect();
        paints.push_back(
            {clock.nsecsElapsed(),
             w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName(),
             rect});
        return false;
    }

  private:
    QPointer<QWidget> screen_;
};

// As the learner goes there on the real window: History shown and painted, then a click on
// Home's item in the sidebar; the time is the click to Home's last paint once its data is in and
// the window has painted nothing for 400 ms (that quiet left out of the figure), the frames of its
// animations aside. The counters say how often the dashboard body painted, how many paints came
// in all and how many animation frames were set aside; TARVELLO_BENCH_PAINT_TRACE=1 prints each
// paint of the last opening.
void BM_HomeFromHistoryToLastPaint(benchmark::State& state) {
    // TARVELLO_BENCH_CLICK_TIMES=1 prints each click's time, for a median and the share of clicks
    // within a bound.
    const bool clickTimes = qEnvironmentVariableIntValue("TARVELLO_BENCH_CLICK_TIMES") == 1;
    ShellWindow window(learners().of(int(state.range(0))));
    PaintTrace trace;
    double bodyPaints = 0, paints = 0, unsettled = 0, frames = 0;
    for (auto _ : state) {
        window.shell->selectNav(NavItem::history);
        if (!waitFor(
                state, [&] { return holdsItsData(NavItem::history, &window.root); }, "History never loaded"))
            return;
        // History's own paints are over before the click.
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QWidget* item = window.shell->findChild<QWidget*>(QStringLiteral("nav-home"));
        trace.restart();
        if (item && item->isVisible()) {
            const QPointF at = QRectF(item->rect()).center();
            QMouseEvent press(QEvent::MouseButtonPress, at, item->mapToGlobal(at), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, at, item->mapToGlobal(at), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(item, &press);
            QCoreApplication::sendEvent(item, &release);
        } else {
            window.shell->selectNav(NavItem::home);
        }
        if (ShellState::instance().activeNavItem.value() != NavItem::home) {
            state.SkipWithError("the click did not open Home");
            return;
        }
        // The screen the shell built for this opening: its paints are the ones counted.
        HomeScreen* home = nullptr;
        if (!waitFor(
                state,
                [&] {
                    home = shown<HomeScreen>(&window.root);
                    trace.watch(home);
                    return home != nullptr;
                },
                "Home never showed"))
            return;
        if (!waitFor(
                state, [&] { return holdsItsData(NavItem::home, &window.root); }, "Home never loaded"))
            return;
        // Quiet for 400 ms ends the opening; a screen that never stops painting (an animation)
        // is cut off after two seconds and counted.
        qint64 seen = -1;
        QElapsedTimer still, cap;
        still.start();
        cap.start();
        while (still.elapsed() < 400 && cap.elapsed() < 2000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (qint64(trace.paints.size()) != seen) {
                seen = qint64(trace.paints.size());
                still.restart();
            }
        }
        if (still.elapsed() < 400) ++unsettled;
        state.SetIterationTime(double(trace.lastNs()) / 1e9);
        if (clickTimes)
            std::fprintf(stderr, "click %d %.1f ms\n", int(state.range(0)), double(trace.lastNs()) / 1e6);
        bodyPaints += trace.bodyPaints();
        paints += double(trace.paints.size());
        frames += trace.animationFrames;
        state.PauseTiming();
        window.leave();
        state.ResumeTiming();
    }
    state.counters["body_paints"] = benchmark::Counter(bodyPaints, benchmark::Counter::kAvgIterations);
    state.counters["paints"] = benchmark::Counter(paints, benchmark::Counter::kAvgIterations);
    state.counters["unsettled"] = benchmark::Counter(unsettled, benchmark::Counter::kAvgIterations);
    state.counters["animation_frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
    if (qEnvironmentVariableIntValue("TARVELLO_BENCH_PAINT_TRACE") == 1)
        for (const PaintTrace::Paint& p : trace.paints)
            std::fprintf(stderr, "paint %7.1f ms  %-40s %d,%d %dx%d\n", double(p.ns) / 1e6,
                         qPrintable(p.widget), p.rect.x(), p.rect.y(), p.rect.width(), p.rect.height());
}

// 500, 5,000 (about a year of daily practice) and 20,000 takes, so a cost's growth with the
// history shows; a smoke run (scripts/bench --smoke) only the smallest, as writing the larger
// learners takes minutes.
void learnerSizes(benchmark::internal::Benchmark* b) {
    b->Arg(500);
    if (qEnvironmentVariableIsEmpty("TARVELLO_BENCH_SMOKE")) {
        b->Arg(5000);
        b->Arg(20000);
    }
    b->Unit(benchmark::kMillisecond);
}

void BM_HomeOpenToPainted(benchmark::State& state) {
    openToPainted(state, NavItem::home);
}
void BM_ErrorsReviewOpenToPainted(benchmark::State& state) {
    openToPainted(state, NavItem::errors);
}
void BM_HistoryOpenToPainted(benchmark::State& state) {
    openToPainted(state, NavItem::history);
}
void BM_SoundsCatalogueOpenToPainted(benchmark::State& state) {
    openToPainted(state, NavItem::language);
}
void BM_CurriculumOpenToPainted(benchmark::State& state) {
    openToPainted(state, NavItem::curriculum);
}
void BM_LibraryShelfOpenToPainted(benchmark::State& state) {
    openToPainted(state, NavItem::library);
}
void BM_WorkoutOpenToPainted(benchmark::State& state) {
    workoutOpenToPainted(state);
}
void BM_WordCoachOpenToPainted(benchmark::State& state) {
    wordCoachOpenToPainted(state);
}
BENCHMARK(BM_HomeOpenToPainted)->Apply(learnerSizes);
BENCHMARK(BM_ErrorsReviewOpenToPainted)->Apply(learnerSizes);
BENCHMARK(BM_HistoryOpenToPainted)->Apply(learnerSizes);
BENCHMARK(BM_SoundsCatalogueOpenToPainted)->Apply(learnerSizes);
BENCHMARK(BM_CurriculumOpenToPainted)->Apply(learnerSizes);
BENCHMARK(BM_LibraryShelfOpenToPainted)->Apply(learnerSizes);
BENCHMARK(BM_WorkoutOpenToPainted)->Apply(learnerSizes);
BENCHMARK(BM_WordCoachOpenToPainted)->Apply(learnerSizes);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", realWindow() ? "xcb" : "offscreen");
    QApplication app(argc, argv);  // database answers arrive on this thread's event loop
    registerContentAssets();       // the banks the workout and the catalogue read, as the App's start does
    settled(LanguageRegistry::ensureLoaded());
    // Only a real window paints: without one the figure would be of nothing.
    if (realWindow())
        benchmark::RegisterBenchmark("BM_HomeFromHistoryToLastPaint", BM_HomeFromHistoryToLastPaint)
            ->Apply(learnerSizes)
            ->UseManualTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    settled(AppDatabase::closeAllShared());
    // The learners' files are large (about 110 MB at 5,000 takes, four times that at 20,000) and live
    // in shared memory.
    QDir(learners().home.path()).removeRecursively();
    return 0;
}
