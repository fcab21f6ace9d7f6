// The home screen over a real learner database: what one load gathers, when the screen loads
// again (and when it must not), the header and body by width, the failure view, and deleting a
// take from the recent list.
#include <gtest/gtest.h>

#include <QPromise>
#include <QScrollArea>
#include <QTest>

#include "data/language_registry.hpp"
#include "engine/db/schema.hpp"
#include "engine/scoring/mastery/sound_mastery_store.hpp"
#include "l10n/app_localizations.hpp"
#include "screens/home_cards/growth_panel.hpp"
#include "screens/home_cards/hero_card.hpp"
#include "screens/home_cards/home_cards_page.hpp"
#include "screens/home_dashboard/home_screen.hpp"
#include "screens/home_dashboard/tests/home_dashboard_fixture.hpp"
#include "services/rewards/economy_service.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/then_on.hpp"
#include "util/core/typed_children.hpp"
#include "widgets/notice/snack_bar.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {
namespace {

using namespace home_dashboard_testing;

// A gate a step waits behind until the test opens it.
struct Gate {
    // Null until the first close(), and null counts as open: a step then gets a future that is
    // already finished.
    std::shared_ptr<QPromise<void>> promise;
    // Puts a fresh promise in place for every closing, as a finished one cannot be made to wait
    // again. Open the gate before closing it anew: dropping the last reference to an unfinished
    // promise cancels the steps that wait on it.
    void close() {
        promise = std::make_shared<QPromise<void>>();
        promise->start();
    }
    // May be called on a gate that was not closed or is already open; it then does nothing.
    void open() {
        if (promise && !promise->future().isFinished()) promise->finish();
    }
    QFuture<void> passage() const { return promise ? promise->future() : QtFuture::makeReadyFuture(); }
};

// Runs a HomeScreen on the real load steps over a test database. Some steps are wrapped to hold,
// fail or record a load. The wrappers look at the rig's flags when they are called, so a test can
// change a flag between two loads, while a step replaced by a test must be in place before make()
// copies the steps.
class HomeScreenRig : public ::testing::Test {
  protected:
    void SetUp() override {
        steps = appHomeLoadSteps(
            learner.account, [this] { return learner.open(); },
            [](const QString&, const nlohmann::ordered_json&) { return QtFuture::makeReadyFuture(); });
        // The real step is copied out before the member is overwritten; calling steps.dashboard
        // from inside the wrapper would call the wrapper again without end.
        const auto realDashboard = steps.dashboard;
        steps.dashboard = [this, realDashboard](const HomeLoadSteps::Library& l, const ActiveWorkspace& w) {
            // The failure is returned before the gate is looked at, so a failing load does not
            // wait even while the gate is closed.
            if (failDashboard)
                return QtFuture::makeExceptionalFuture<HomeDashboard>(
                    foreignFile ? std::make_exception_ptr(ForeignDatabaseError(failure))
                                : std::make_exception_ptr(std::runtime_error(failure)));
            // The lambda copies the library and the workspace, since the references end with this
            // call while the gate may open much later. It returns a future inside a future, which
            // unwrap() flattens into the one the step must return.
            return thenOn(gate.passage(), QCoreApplication::instance(), [=] { return realDashboard(l, w); })
                .unwrap();
        };
        const auto realReconcile = steps.reconcileEconomy;
        steps.reconcileEconomy = [this, realReconcile](const HomeLoadSteps::Library& l,
                                                       const ActiveWorkspace& w) {
            // The bump comes while the screen's load is still running, which is the case where the
            // screen must not answer with another load.
            economy.set(economy.value() + 1);  // what a reconcile that wrote does
            return realReconcile(l, w);
        };
        const auto realPath = steps.path;
        steps.path = [this, realPath](const HomeLoadSteps::Library& l, const ActiveWorkspace& w,
                                      const QString& level) {
            // Fails the curriculum step alone, leaving the dashboard and workout steps to run as
            // usual.
            if (failPath)
                return QtFuture::makeExceptionalFuture<std::optional<CurriculumPath>>(
                    std::make_exception_ptr(std::runtime_error("no plan")));
            return realPath(l, w, level);
        };
        const auto realWorkout = steps.todayWorkout;
        steps.todayWorkout = [this, realWorkout](const HomeLoadSteps::Library& l, const ActiveWorkspace& w,
                                                 int goal) {
            // Keeps the daily goal the screen passed, so a test can check what the load asked for.
            lastGoal = goal;
            return realWorkout(l, w, goal);
        };
    }

    // Builds a window and a screen in it. A second call replaces the window, which deletes the old
    // window with its screen, so pointers into the earlier screen are invalid afterwards.
    HomeScreen* make(QSize size = {1200, 900}, QStringView locale = u"en") {
        window = std::make_unique<DashWindow>(size, tokens::ThemeMode::light, locale);
        HomeScreen::Env env;
        env.settings = learner.store.get();
        env.steps = steps;
        // The screen gets plain pointers to the rig's notifiers, which must therefore outlive it.
        env.libraryRevision = &revision;
        env.economyRevision = &economy;
        env.featureEnabled = [this](const QString& f) { return features.contains(f); };
        // Stands in for the question to the learner: it counts how often it was asked and answers
        // at once with the rig's flag.
        env.confirmDelete = [this](QWidget*, const QString&, const QString&) {
            ++asked;
            return QtFuture::makeReadyFuture(answer);
        };
        env.callbacks.onOpenHistory = [this] { ++historyOpened; };
        // Empty unless a test sets it, and it has to be set before make().
        env.heroCards = heroCards;
        screen = new HomeScreen(std::move(env), window.get());
        screen->resize(size);
        screen->show();
        return screen;
    }
    // Waits until no load is running and there is a result, good or bad. The second part matters
    // because a screen that has not begun to load has no loads in flight either.
    bool idle() {
        return waitFor(
            [this] { return screen->loadsInFlight() == 0 && (screen->data() || screen->failure()); });
    }
    // Stores a take of the active workspace, five minutes old, with a score of 80, and returns it
    // as the library gave it back. The deletion test needs that returned take, not the one built
    // here.
    Capture addTake(const std::string& title) {
        auto library = await(learner.open());
        Capture c = take(0, title, 12, 80, QDateTime::currentDateTime().addSecs(-300));
        // The fixture's id is dropped, so the library gives the take one of its own.
        c.id.reset();
        const ActiveWorkspace w = ActiveWorkspace::fromSettings(*learner.store);
        // The take must carry the workspace and both languages in use, or a load for the active
        // workspace would not count it as its own.
        c.workspaceId = w.id.toStdString();
        c.l1Code = w.l1Code.toStdString();
        c.l2Code = w.l2Code.toStdString();
        Capture added = await(library->addCapture(c));
        await(library->close());
        return added;
    }
    // Gives an empty string when no notice is shown, so a test can compare the text without a null
    // check.
    QString snack() const {
        TvSnackBar* bar = TvSnackBar::shownIn(screen);
        return bar ? bar->text() : QString();
    }

    LearnerAccount learner;
    HomeLoadSteps steps;
    // The starting value has no meaning of its own; the tests set it relative to what it holds.
    Notifier<std::int64_t> revision{5};
    Notifier<std::int64_t> economy{0};
    QSet<QString> features{QStringLiteral("library.textbooks")};
    Gate gate;
    bool failDashboard = false, failPath = false, answer = true, foreignFile = false;
    std::string failure = "disk I/O error";
    int asked = 0, historyOpened = 0;
    std::optional<int> lastGoal;
    std::function<QWidget*(QWidget*)> heroCards;
    // Declared after the account, the notifiers and the gate. Members are destroyed in reverse
    // order, so the window and its screen go while everything they point to is still alive.
    std::unique_ptr<DashWindow> window;
    // Owned by the window as its child. A test that deletes it by hand resets the window next, and
    // make() sets it again.
    HomeScreen* screen = nullptr;
};

TEST_F(HomeScreenRig, OneLoadGathersTheRecordAndItsOwnReconcileStartsNoOther) {
    make();
    ASSERT_TRUE(idle());
    // Gives a wrongly queued second load the time to start, without which the count below would
    // prove little.
    settle(5);
    EXPECT_EQ(screen->loadsStarted(), 1) << "the reconcile's economy bump while loading starts nothing";
    const HomeScreenData& d = *screen->data();
    EXPECT_FALSE(d.planLoadFailed);
    EXPECT_TRUE(d.todayWorkout.has_value());
    ASSERT_TRUE(d.balances.has_value());
    EXPECT_EQ(d.balances->size(), 2u);
    EXPECT_TRUE(d.balances->count("path_xp") && d.balances->count("crystal"));
    EXPECT_EQ(d.workspace.id, ActiveWorkspace::fromSettings(*learner.store).id);
    // The goal the screen passed to the workout step for a learner whose settings this test leaves
    // untouched.
    EXPECT_EQ(lastGoal, 15);
    // Idle, the economy moving loads once.
    economy.set(economy.value() + 1);
    ASSERT_TRUE(idle());
    EXPECT_EQ(screen->loadsStarted(), 2);
}

// The hero cards in the body show what the screen's own load read, the board's slots standing for
// its takes: they load no workout, board or balance of their own, now or after a reload, and the
// one read they make (today's activity for the hero's rings) runs beside the screen's load.
TEST_F(HomeScreenRig, TheHeroCardsShowTheScreensLoadAndReadNothingOfTheirOwn) {
    (void)addTake("Evening read");
    // The value -1 marks that the board has not been read yet, so the number of library openings
    // is kept from the first board read and later reads leave it alone.
    int ownWorkoutLoads = 0, ownOpens = 0, opensBeforeTheBoard = -1;
    HomeDashboardCards* cards = nullptr;
    const auto board = steps.dashboard;
    // Wraps the rig's own wrapper once more, before make() copies the steps. It notes how many
    // times the cards had opened the library by the time the board was first read.
    steps.dashboard = [&, board](const HomeLoadSteps::Library& l, const ActiveWorkspace& w) {
        if (opensBeforeTheBoard < 0) opensBeforeTheBoard = ownOpens;
        return board(l, w);
    };
    // The cards get an environment whose openings and workout loads are counted. What they show
    // must therefore come from the screen, or one of the counters would give them away.
    heroCards = [&](QWidget* parent) -> QWidget* {
        HomeCardsEnv c;
        c.openLibrary = [this, &ownOpens] {
            ++ownOpens;
            return learner.open();
        };
        c.closeLibrary = [](const std::shared_ptr<ErrorLibrary>& library) { return library->close(); };
        c.account = &learner.account;
        c.settings = learner.store.get();
        // The stub returns an empty workout, so a card that used it would also fail the comparison
        // with the screen's workout below.
        c.loadTodayWorkout = [&](const std::shared_ptr<ErrorLibrary>&) {
            ++ownWorkoutLoads;
            return QtFuture::makeReadyFuture(TodayWorkout{});
        };
        cards = new HomeDashboardCards(std::move(c), parent);
        return cards;
    };
    make({1400, 900});
    ASSERT_TRUE(idle());
    ASSERT_TRUE(waitFor([&] { return cards && cards->loadsFinished() > 0; }));
    settle(5);
    const HomeScreenData& d = *screen->data();
    ASSERT_TRUE(cards->data());
    // The board, the workout and the balances must equal the screen's, which shows that one load
    // feeds both.
    EXPECT_EQ(cards->data()->dashboard, d.dashboard);
    EXPECT_EQ(cards->data()->workout, d.todayWorkout);
    EXPECT_EQ(cards->data()->balances, d.balances.value());
    EXPECT_TRUE(d.dashboard.capturesByDay.empty()) << "the board leaves its takes out";
    ASSERT_NE(cards->growth(), nullptr);
    EXPECT_EQ(cards->growth()->estimate().currentSamples, 1) << "the take counts through its slot";
    // The single take scored 80, so the estimate built from its slot is 80 as well.
    EXPECT_EQ(cards->growth()->estimate().current, 80);
    EXPECT_EQ(ownWorkoutLoads, 0);
    ASSERT_TRUE(waitFor([&] { return cards->hero() && cards->hero()->activityReads() == 1; }));
    EXPECT_EQ(ownOpens, 1) << "today's activity, read once";
    // One opening was already counted at the first board read, so the cards' own read did not wait
    // for the screen's load to end.
    EXPECT_EQ(opensBeforeTheBoard, 1) << "begun before the screen read its board";

    const int shown = cards->loadsFinished();
    revision.set(revision.value() + 1);
    // Waiting on the cards' count as well as the screen's matters: right after the bump the screen
    // alone could still look idle with the old data.
    ASSERT_TRUE(waitFor([&] { return screen->loadsInFlight() == 0 && cards->loadsFinished() > shown; }));
    settle(5);
    // One new revision must bring the cards exactly one new set of data.
    EXPECT_EQ(cards->loadsFinished(), shown + 1);
    EXPECT_EQ(ownWorkoutLoads, 0);
}

// The training loop read with the mastery: a learner without records gets the language's starter
// drills; one with weak sounds gets the drills of the weakest, good sounds left out.
TEST_F(HomeScreenRig, TheLoadKeepsTheFocusRecordsWithTheDailyTasksTheySuggest) {
    // The starter drills depend on the language data, so the load must not begin before the
    // registry is filled.
    LanguageRegistry::ensureLoaded().waitForFinished();  // as the App does at startup
    const QString language = ActiveWorkspace::fromSettings(*learner.store).l2Code;
    // Makes a record in the learner's target language, so the cases below need to name just the
    // sound, its level and its score.
    const auto record = [&](const char* phoneme, SoundMasteryLevel level, int score) {
        return SoundMastery{language, QString::fromUtf8(phoneme), level, score,
                            QDateTime::currentDateTimeUtc()};
    };
    // In the second case ʒ with 20 is weaker than ʃ with 70, so its drill comes first; s is good
    // at 95 and gives neither a focus record nor a drill.
    const struct {
        const char* name;
        std::map<QString, SoundMastery> mastery;
        QStringList focus, tasks;
    } cases[] = {
        {"new learner", {}, {}, {"drill-p", "drill-b"}},
        {"weak sounds",
         {{"ʃ", record("ʃ", SoundMasteryLevel::improving, 70)},
          {"ʒ", record("ʒ", SoundMasteryLevel::focus, 20)},
          {"s", record("s", SoundMasteryLevel::good, 95)}},
         {"ʃ", "ʒ"},
         {"drill-ʒ", "drill-ʃ"}},
    };
    for (const auto& c : cases) {
        {
            // The records are written and this library is closed before the screen is made, so its
            // first load already finds them.
            auto library = await(learner.open());
            await(SoundMasteryStore(library).save(language, c.mastery));
            await(library->close());
        }
        make();
        ASSERT_TRUE(idle()) << c.name;
        const HomeTrainingLoop& loop = screen->data()->trainingLoop;
        QStringList focus, tasks;
        for (const auto& [phoneme, m] : loop.focusRecords) focus << phoneme;
        for (const DailyPracticeTask& t : loop.dailyTasks) tasks << t.id;
        // The focus sounds are compared as a set, so both lists are sorted first. The tasks are
        // compared as they come, since their order from the weakest sound up is part of the rule.
        std::sort(focus.begin(), focus.end());
        QStringList expectedFocus = c.focus;
        std::sort(expectedFocus.begin(), expectedFocus.end());
        EXPECT_EQ(focus, expectedFocus) << c.name;
        EXPECT_EQ(tasks, c.tasks) << c.name;
        // A drill needs a line to read aloud, so an id without a text would be of no use to the
        // learner.
        for (const DailyPracticeTask& t : loop.dailyTasks) EXPECT_FALSE(t.line.isEmpty()) << c.name;
    }
}

TEST_F(HomeScreenRig, ResumingWhileALoadRunsStartsNothingAndIdleStartsOne) {
    // Closed before the screen exists, so its first load stops at the dashboard step and stays in
    // flight for as long as the test wants.
    gate.close();
    make();
    settle();
    ASSERT_EQ(screen->loadsInFlight(), 1);
    screen->resumed();
    // Coming back to the screen in the middle of a load relies on that load and adds none.
    EXPECT_EQ(screen->loadsStarted(), 1);
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("home-loading")));
    gate.open();
    ASSERT_TRUE(idle());
    screen->resumed();
    // Checked right after the call with no wait between, so an idle screen must start its load
    // within resumed() itself.
    EXPECT_EQ(screen->loadsStarted(), 2);
    ASSERT_TRUE(idle());
}

TEST_F(HomeScreenRig, ReloadsOnlyForANewRevisionOrANewWorkspaceId) {
    make();
    ASSERT_TRUE(idle());
    // The loads are running totals over all steps, starting from the one load at opening: a new
    // revision makes it 2 and another language 3, while setting the same value again leaves the
    // total as it was.
    struct Step {
        const char* name;
        std::function<void()> act;
        int loads;
    } steps[] = {
        {"the same library revision", [this] { revision.set(revision.value()); }, 1},
        {"a new library revision", [this] { revision.set(revision.value() + 1); }, 2},
        {"the same target language",
         [this] { await(learner.store->setL2Language(learner.store->l2Language.value())); }, 2},
        {"another target language", [this] { await(learner.store->setL2Language(QStringLiteral("de-DE"))); },
         3},
    };
    for (const Step& s : steps) {
        s.act();
        // A change may need the event loop before its load starts, and until then idle() would
        // pass on the old data; settling first closes that gap.
        settle(5);
        ASSERT_TRUE(idle()) << s.name;
        EXPECT_EQ(screen->loadsStarted(), s.loads) << s.name;
    }
    EXPECT_EQ(screen->data()->workspace.l2Code, u"de-DE");
}

TEST_F(HomeScreenRig, AReloadOfTheSameWorkspaceKeepsTheDashboardWhileAnotherStartsFromLoading) {
    make();
    ASSERT_TRUE(idle());
    // Closed after the first load is done, so the reload hangs at the dashboard step and the
    // screen can be looked at in between.
    gate.close();
    revision.set(revision.value() + 1);
    settle();
    EXPECT_EQ(screen->loadsInFlight(), 1);
    // The data on show belongs to the same workspace, so it stays until the new data replaces it,
    // with no loading view in its place.
    EXPECT_TRUE(screen->data().has_value());
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("home-loading")));
    gate.open();
    ASSERT_TRUE(idle());
    gate.close();
    await(learner.store->setL2Language(QStringLiteral("es-ES")));
    settle();
    // Another language means another workspace, whose learner must not see the previous one's
    // numbers, so the data is dropped as soon as the load starts.
    EXPECT_FALSE(screen->data().has_value());
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("home-loading")));
    gate.open();
    ASSERT_TRUE(idle());
}

TEST_F(HomeScreenRig, AFailedCurriculumStepKeepsTheWorkoutWithThePreviewPathAndNoChallenge) {
    failPath = true;
    make();
    ASSERT_TRUE(idle());
    const HomeScreenData& d = *screen->data();
    // A failed plan is marked in the data and does not fail the load: the workout stays, while the
    // challenge and the balances are missing.
    EXPECT_TRUE(d.planLoadFailed);
    EXPECT_TRUE(d.todayWorkout.has_value());
    EXPECT_FALSE(d.activeChallenge.has_value());
    EXPECT_FALSE(d.balances.has_value());
    // The expected path is the built-in preview for the language at level B1. A language may have
    // none, in which case the screen must have none either.
    const auto preview = previewCurriculumFor(d.workspace.l2Code, QStringLiteral("B1"));
    EXPECT_EQ(d.path.has_value(), preview.has_value());
    if (preview) {
        EXPECT_EQ(d.path->language, preview->language);
        EXPECT_EQ(d.path->units.size(), preview->units.size());
    }
}

// The learner reads the interface language's sentence; the store's own English words go to the
// log, where support finds them.
TEST_F(HomeScreenRig, AFailedDashboardReadShowsTheLibraryErrorAndLogsTheStoresWords) {
    // The rig's default failure text is used, and the test looks for it in two places: it must be
    // missing on the screen and present in the log.
    failDashboard = true;
    make();
    ASSERT_TRUE(idle());
    EXPECT_FALSE(screen->data().has_value());
    auto* failed = screen->findChild<QWidget*>(QStringLiteral("home-load-failed"));
    ASSERT_TRUE(failed);
    QStringList shown;
    for (QWidget* w : failed->findChildren<QWidget*>())
        if (auto* t = dynamic_cast<TvText*>(w)) shown << t->config().text;
    EXPECT_TRUE(shown.contains(QStringLiteral("Could not read your library. Try again in a moment.")))
        << shown.join('|').toStdString();
    EXPECT_FALSE(shown.join('|').contains(QStringLiteral("disk I/O error"))) << shown.join('|').toStdString();
    bool logged = false;
    // The log is shared by the whole process and may hold entries of other tests, so the loop
    // accepts a match anywhere in it: the event's name with the store's words as its first value.
    for (const CaptureLogEntry& e : CaptureLog::instance().snapshot())
        logged = logged || (e.event == u"home.load.failed" &&
                            captureLogValueText(e.data.value(0).second) == QStringLiteral("disk I/O error"));
    EXPECT_TRUE(logged);
}

// Another program's file where the library belongs: no try helps, and the body says why.
TEST_F(HomeScreenRig, AnotherProgramsFileSaysSoInPlaceOfTryingAgain) {
    failDashboard = true;
    // Makes the step fail with ForeignDatabaseError in place of a plain runtime error; the type of
    // the exception is what differs from the test before, apart from its text.
    foreignFile = true;
    failure = "not_tarvello_database";
    make();
    ASSERT_TRUE(idle());
    auto* failed = screen->findChild<QWidget*>(QStringLiteral("home-load-failed"));
    ASSERT_TRUE(failed);
    QStringList shown;
    for (QWidget* w : failed->findChildren<QWidget*>())
        if (auto* t = dynamic_cast<TvText*>(w)) shown << t->config().text;
    EXPECT_TRUE(
        shown.contains(QStringLiteral("The file where Tarvello keeps your takes holds another program's "
                                      "data, so Tarvello leaves it untouched "
                                      "and cannot save your practice until that file is moved away.")))
        << shown.join('|').toStdString();
    // Trying again is the advice of the ordinary failure and would mislead here, so no label may
    // carry it.
    EXPECT_FALSE(shown.join('|').contains(QStringLiteral("Try again"))) << shown.join('|').toStdString();
}

// A learner database that is not SQLite: the one error card shows every line whole, on a phone
// and on a desktop.
TEST_F(HomeScreenRig, TheErrorCardOfAForeignDatabaseShowsEveryLine) {
    failDashboard = true;
    failure = "file is not a database (code 26)";
    for (const QSize size : {QSize(390, 844), QSize(1600, 900)}) {
        SCOPED_TRACE(size.width());
        make(size);
        ASSERT_TRUE(idle());
        settle(3);
        auto* failed = screen->findChild<QWidget*>(QStringLiteral("home-load-failed"));
        ASSERT_TRUE(failed);
        // Hidden labels are skipped, as they may have no proper size. For the others, a height
        // below what the text needs at its current width would mean cut-off lines.
        for (QWidget* w : failed->findChildren<QWidget*>())
            if (auto* t = dynamic_cast<TvText*>(w); t && t->isVisible()) {
                EXPECT_GE(t->height(), t->heightForWidth(t->width())) << t->config().text.toStdString();
                // SQLite's English is for the log, not the learner.
                EXPECT_FALSE(t->config().text.contains(QStringLiteral("(code 26)")));
            }
        // The screen goes before its window. Deleting a child takes it off its parent's list, so
        // the window does not delete it a second time.
        delete screen;
        window.reset();
    }
}

TEST_F(HomeScreenRig, HeaderStatsBelow960AndTwoColumnsFrom960) {
    struct Case {
        // 959 and 960 sit on both sides of the switch, with one width further out on each side.
        // The header's numbers and the two columns exclude each other.
        int width;
        bool stats, wide;
    } cases[] = {{959, true, false}, {960, false, true}, {700, true, false}, {1400, false, true}};
    for (const Case& c : cases) {
        make({c.width, 900});
        ASSERT_TRUE(idle());
        settle(3);
        EXPECT_EQ(screen->header()->findChild<QWidget*>(QStringLiteral("home-header-stats")) != nullptr,
                  c.stats)
            << c.width;
        EXPECT_EQ(screen->wideLayout(), c.wide) << c.width;
        // The streak panel is there in both layouts, so the wide one does not lose the streak when
        // the header stops showing it.
        QWidget* streak = screen->bodyContent()->findChild<QWidget*>(QStringLiteral("home-streak-panel"));
        ASSERT_TRUE(streak);
        if (c.wide) {
            // The side column keeps 360 pixels at 960 and at 1400 alike; the extra width goes
            // elsewhere.
            EXPECT_EQ(streak->width(), 360) << c.width;
        }
        delete screen;
        window.reset();
    }
}

// The twelve weeks' legend shows every word of it whole, in the languages with the longest
// words, at the narrowest two-column width, the widest and a phone's: its shield part goes
// under the scale where both do not fit on one line.
TEST_F(HomeScreenRig, TheStreakLegendShowsItsWordsWholeWhereverThePanelIsNarrow) {
    for (const char* locale : {"ru", "de", "lt"})
        for (const int width : {960, 1600, 390}) {
            SCOPED_TRACE(std::string(locale) + " " + std::to_string(width));
            make({width, 900}, QString::fromLatin1(locale));
            ASSERT_TRUE(idle());
            settle(3);
            auto* legend = screen->bodyContent()->findChild<QWidget*>(QStringLiteral("home-streak-legend"));
            ASSERT_TRUE(legend);
            const QList<TvText*> words = childrenOfType<TvText>(legend);
            // The count is checked first, since a legend that had dropped a label would otherwise
            // pass the loop below.
            ASSERT_EQ(words.size(), 3);
            const QRect room = legend->rect();
            for (TvText* word : words) {
                // A label that had to shorten its text would show something other than what it was
                // configured with.
                EXPECT_EQ(word->shownText(), word->config().text);
                // The label may sit in a nested layout, so its corner is mapped to the legend's
                // coordinates before the two rectangles are compared.
                const QRect at(word->mapTo(legend, QPoint(0, 0)), word->size());
                EXPECT_TRUE(room.contains(at)) << word->config().text.toStdString();
                EXPECT_GE(word->width(), word->sizeHint().width()) << word->config().text.toStdString();
            }
            delete screen;
            window.reset();
        }
}

TEST_F(HomeScreenRig, DeletingATake) {
    // Added before the screen is made, so the first load has it and no reload is needed to show
    // it.
    const Capture first = addTake("Le petit prince");
    make();
    ASSERT_TRUE(idle());
    ASSERT_EQ(screen->data()->dashboard.recentCaptures.size(), 1u);

    // Dismissed: nothing goes.
    answer = false;
    // The returned future finishes even when the learner says no, so awaiting it cannot hang here.
    await(screen->deleteCapture(first));
    settle();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(screen->loadsStarted(), 1);

    // Confirmed: the row goes, every screen hears of it, the dashboard reloads without it.
    answer = true;
    const std::int64_t before = revision.value();
    await(screen->deleteCapture(first));
    ASSERT_TRUE(idle());
    // The deletion raises the shared revision by exactly one, and that is also what starts the
    // screen's second load.
    EXPECT_EQ(revision.value(), before + 1);
    EXPECT_EQ(screen->loadsStarted(), 2);
    EXPECT_TRUE(screen->data()->dashboard.recentCaptures.empty());
    EXPECT_EQ(snack(), u"Recording deleted.");

    // Already removed elsewhere: told so, and no reload.
    await(screen->deleteCapture(first));
    settle();
    EXPECT_EQ(screen->loadsStarted(), 2);
    EXPECT_EQ(snack(), u"Recording was already deleted.");
}

}  // namespace
}  // namespace tarvello::app

namespace tarvello::app {
namespace {

TEST(HomeScreenApp, TheAppsLibraryRevisionReloads) {
    using namespace home_dashboard_testing;
    LearnerAccount learner;
    DashWindow window;
    // No revision notifier is set here, unlike in the rig, so the screen has to follow the
    // application's own library events by default.
    HomeScreen::Env env;
    env.settings = learner.store.get();
    env.steps = appHomeLoadSteps(
        learner.account, [&learner] { return learner.open(); },
        [](const QString&, const nlohmann::ordered_json&) { return QtFuture::makeReadyFuture(); });
    auto* screen = new HomeScreen(std::move(env), &window);
    ASSERT_TRUE(waitFor([&] { return screen->loadsInFlight() == 0 && screen->data(); }));
    settle(5);
    // The test compares with the count reached so far, so it does not depend on how many loads the
    // opening took.
    const int before = screen->loadsStarted();
    LibraryEvents::instance().bumpLibraryRevision();
    ASSERT_TRUE(
        waitFor([&] { return screen->loadsInFlight() == 0 && screen->loadsStarted() == before + 1; }));
    // Ends the screen while the learner's account and the window it uses are both still alive.
    delete screen;
}

// Counts the paints each watched widget receives.
class PaintCounter final : public QObject {
  public:
    // A widget without any paint so far, or one that is not watched, counts as 0.
    int of(const QWidget* w) const { return counts_.value(w); }
    void watch(QWidget* w) { w->installEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // The cast holds because watch() takes widgets alone, so the filter is not installed on
        // other objects by this class.
        if (e->type() == QEvent::Paint) ++counts_[static_cast<QWidget*>(watched)];
        // Returning false lets the event go on to the widget; otherwise it would be counted but
        // not painted.
        return false;
    }

  private:
    QHash<const QWidget*, int> counts_;
};

// The record arrives while the loading view shows: the body is laid out at its final width before
// the window paints it, so it paints once. At 1360 wide the action plan had 900 pixels until the
// scroll bar appeared under a body taller than the window, and 886 after: three columns of cards,
// then two, and the window painted both. Wide, the header shows none of the record's numbers and
// stands through the load.
TEST_F(HomeScreenRig, TheBodyPaintsOnceAtItsFinalWidth) {
    for (const QSize size : {QSize(1360, 500), QSize(390, 700)}) {
        SCOPED_TRACE(size.width());
        // Holds the load, so the window is fully shown with its loading view before the record
        // arrives.
        gate.close();
        make(size);
        // Painted on the offscreen platform's window, as a learner's window paints.
        window->hide();
        window->setAttribute(Qt::WA_DontShowOnScreen, false);
        window->show();
        settle(5);
        PaintCounter paints;
        // The body widget is watched before the record arrives, so the paint that brings the
        // dashboard is the first one counted.
        paints.watch(screen->bodyContent());
        // The pointer turns null if the header is deleted, so a new header could not pass for the
        // old one, even at the same address.
        const QPointer<QWidget> header = screen->header();
        gate.open();
        ASSERT_TRUE(idle());
        ASSERT_NE(screen->actionPlan(), nullptr);
        // Keeps the event loop running for a while longer, so a late second layout and its paint
        // would still be counted.
        for (int i = 0; i < 10; ++i) {
            settle(2);
            QTest::qWait(10);
        }
        EXPECT_EQ(paints.of(screen->bodyContent()), 1);
        // At 1360 the scroll bar leaves less than the 900 pixels that three columns need, so two
        // are right from the first paint on; a phone has one.
        EXPECT_EQ(screen->actionPlan()->columns(), size.width() > 900 ? 2 : 1);
        // Checked for the wide size alone, since the narrow header shows the record's numbers and
        // may be rebuilt when they arrive.
        if (size.width() >= 960) EXPECT_EQ(screen->header(), header.data());
        delete screen;
        window.reset();
    }
}

}  // namespace
}  // namespace tarvello::app
