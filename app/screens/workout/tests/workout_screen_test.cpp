// The workout screen over a real database file and the real workout service: a scripted block
// launcher records what a practice would (or nothing), the screen completes and finishes blocks,
// and the completion is read back from the plan row.
#include <QApplication>
#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>

#include "screens/practice_session/session_leave_guard.hpp"
#include "screens/workout/tests/workout_screen_fixture.hpp"
#include "screens/workout/workout_screen.hpp"
#include "screens/workout/workout_summary_panel.hpp"
#include "services/activity/usage_metrics.hpp"
#include "services/rewards/tests/rewards_on_disk.hpp"
#include "widgets/notice/snack_bar.hpp"
#include "widgets/tv_dialog.hpp"

namespace tarvello::app {
namespace {

using namespace workout_testing;
using testing::settle;

// The dialog is looked up among the application's top-level widgets, because it is a window of its
// own and not found through the screen. Only a visible one counts, so null also means that the
// question has been answered, and the tests wait for exactly that.
QWidget* leaveDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "workout-leave-dialog" && w->isVisible()) return w;
    return nullptr;
}
// Counts where leaveDialog() stops at the first match, so a test can tell one question from two
// stacked on each other.
int leaveDialogs() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "workout-leave-dialog" && w->isVisible()) ++n;
    return n;
}
// The assertions leave this helper only, not the test that called it: a missing dialog is recorded
// as a failure and the test goes on. The answer may take effect after the events processed here,
// so callers still wait for the dialog to go.
void answerLeave(bool leave) {
    QWidget* dialog = leaveDialog();
    ASSERT_NE(dialog, nullptr);
    QWidget* button =
        dialog->findChild<QWidget*>(leave ? "workout-leave-dialog-confirm" : "workout-leave-dialog-stay");
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    QCoreApplication::processEvents();
}
void click(QWidget* w) {
    // A control that was not found becomes a recorded failure here instead of a null access in the
    // line below.
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

class WorkoutScreenOnDisk : public testing::RewardsOnDisk {
  protected:
    // The base class comes first because the database path is read after it. The metrics get an
    // opener for that same file, so what they store lands beside the plans; the path is captured
    // by value, as the opener may run long after this method has returned.
    void SetUp() override {
        RewardsOnDisk::SetUp();
        const QString path = databasePath();
        UsageMetrics::configure({[path](const QString&) {
                                     return AppDatabase::openAt(path)
                                         .then([](std::shared_ptr<AppDatabase> db) {
                                             return ErrorLibrary::openOn(std::move(db), NotationServices{});
                                         })
                                         .unwrap();
                                 },
                                 [] { return QStringLiteral("guest"); },
                                 [] { return std::optional<QString>(); }});
        // The scripted clock starts an hour behind real time. A launch that is not held moves it
        // by 120 seconds, so the few launches of a test keep their timestamps in the past.
        clock_ = QDateTime::currentDateTime().addSecs(-3600);
    }
    void TearDown() override {
        // The screen goes before its window: the window is its Qt parent and would delete it as a
        // child, after which the unique pointer would delete it a second time. The shared metrics
        // are disposed before the base class takes the database down, since they work on the same
        // file.
        screen_.reset();
        window_.reset();
        settle(UsageMetrics::disposeShared());
        UsageMetrics::configure({});
        RewardsOnDisk::TearDown();
    }

    // Each stored plan is today's plan of a workspace of its own.
    TodayWorkout storePlan(const QList<WorkoutBlock>& blocks) {
        // The first plan gets "ws-1", the next "ws-2". recordPractice() and open() read workspace_
        // too, so a plan has to be stored before either is called, or the practice would belong to
        // another workspace than the plan.
        workspace_ = "ws-" + std::to_string(++plans_);
        WorkoutPlan plan;
        plan.blocks = blocks;
        const NewWorkoutPlan row{WorkoutService::dayKey(QDateTime::currentDateTime()).toStdString(),
                                 "en-US",
                                 QDateTime::currentDateTimeUtc(),
                                 plan.toJsonText(),
                                 "normal",
                                 workspace_};
        // The plan is read back through its row rather than built from the arguments, so the
        // screen starts from what storage holds, row id included.
        const std::int64_t id = settle(library_->insertWorkoutPlan(row));
        return TodayWorkout::fromRow(*settle(library_->queryWorkoutPlanById(id)));
    }
    // Reads the row anew at each call, so the expectations see what was stored and not the
    // screen's own copy. The id must belong to an existing row, since the result is dereferenced
    // unchecked.
    WorkoutPlanRow storedPlan(std::int64_t id) { return *settle(library_->queryWorkoutPlanById(id)); }

    // What a listening practice stores: one completed session with scored attempts, inside the
    // block's window on the screen's clock.
    void recordPractice() {
        NewExerciseSession s;
        s.kind = "perception_practice";
        s.l2Code = "en-US";
        // Against the clock at launch the session starts at +10 s, its attempts at +15 s, and it
        // ends at +60 s. The launcher then sets the clock to +120 s, so the whole session lies
        // between the start and the end that the screen passes to the service.
        s.startedAt = clock_.addSecs(10).toUTC();
        s.workspaceId = workspace_;
        const std::int64_t id = settle(library_->startExerciseSession(s));
        for (int score : {82, 74, 90}) {
            NewExerciseAttempt a;
            a.sessionId = id;
            a.startedAt = s.startedAt.addSecs(5);
            a.status = "passed";
            a.score = score;
            settle(library_->recordExerciseAttempt(a));
        }
        settle(library_->finalizeExerciseSession(3, id, ExerciseSessionStatus::completed,
                                                 s.startedAt.addSecs(50)));
    }

    // The screen over today's plan; `records` says whether each launch stores work.
    WorkoutScreen* open(const TodayWorkout& today) {
        // The old screen has to go before window_ is replaced, for the same reason as in
        // TearDown(): the old window would otherwise delete it first. A pointer from an earlier
        // open() is dangling from here on.
        screen_.reset();
        window_ = std::make_unique<ScreenWindow>();
        WorkoutScreenEnv env;
        env.service = std::make_shared<WorkoutService>(library_, QString::fromStdString(workspace_), "en-US",
                                                       ExerciseBankChecks{});
        env.workout = today;
        // The clock is read through the fixture at each call, so the screen sees one time when a
        // block starts and a later one when it is completed.
        env.now = [this] { return clock_; };
        env.launchBlock = [this](QWidget*, const WorkoutBlock& block) {
            launched << block.id;
            // A held launch returns before it records anything or moves the clock. The test does
            // both itself and then finishes the promise.
            if (held) return held->future();
            // Recording comes before the clock moves. The other way round the session would run
            // from +130 s to +180 s, past the block's end at +120 s.
            if (records) recordPractice();
            clock_ = clock_.addSecs(120);
            return QtFuture::makeReadyFuture();
        };
        // The counter shows that the screen asked for the day's rings, and the answer is whatever
        // activity holds at that moment, so a test can change it between two reads.
        env.readActivity = [this](const DailyActivityTargets&) {
            ++reads;
            return QtFuture::makeReadyFuture(activity);
        };
        // The fixture's own notifier stands in for the application-wide one, so library events
        // from elsewhere do not trigger reads in the middle of a test.
        env.libraryRevision = &revision;
        env.encoreInputs = [] { return QtFuture::makeReadyFuture(encoreInputs()); };
        env.openAudioSettings = [this](QWidget*) { ++audioSettings; };
        env.onClosed = [this] { ++closed; };
        screen_.reset(new WorkoutScreen(std::move(env), window_.get()));
        window_->place(screen_.get());
        // An EXPECT and not an ASSERT, because a function that returns a value cannot use the
        // latter. Waiting for the first read means that the screen's watcher is at work before a
        // test goes on.
        EXPECT_TRUE(waitFor([&] { return reads > 0; }));
        return screen_.get();
    }
    // The start button is looked up for each run, as the screen builds new buttons whenever its
    // body changes. busy() turns false only after the run's storage work has settled, so the plan
    // row can be read right after this.
    void runNext() {
        click(shown(screen_.get(), "workout-block-start"));
        ASSERT_TRUE(waitFor([&] { return !screen_->busy(); }));
    }

    std::string workspace_;
    int plans_ = 0;
    QDateTime clock_;
    // Read at the time of the launch, so a test may switch it between two runs of one screen.
    bool records = true;
    // While this is empty a launch finishes at once; once it is set, each launch waits for its
    // future.
    std::shared_ptr<QPromise<void>> held;
    QStringList launched;
    // 300 seconds are the "5:00" of the first ring in the encore test, followed by 1 and 0 for the
    // other two rings. None of the three is closed, so there is something left for an encore.
    DailyActivity activity = day(300, 1, 0);
    int reads = 0, audioSettings = 0, closed = 0;
    Notifier<std::int64_t> revision{0};
    // Declared before screen_, so that it is destroyed after it should the fixture go without
    // TearDown().
    std::unique_ptr<ScreenWindow> window_;
    std::unique_ptr<WorkoutScreen> screen_;
};

TEST_F(WorkoutScreenOnDisk, ThreeBlocksRunToTheSummary) {
    const TodayWorkout today = storePlan(threeBlocks());
    WorkoutScreen* screen = open(today);
    // The line counts the block about to run, not the finished ones: nothing done reads "1 of 3",
    // one block done "2 of 3".
    EXPECT_EQ(screen->progressText(), "1 of 3 · ~9 min left");
    ASSERT_NE(shown(screen, "workout-next-block"), nullptr);

    runNext();
    EXPECT_EQ(screen->progressText(), "2 of 3 · ~7 min left");
    EXPECT_EQ(storedPlan(today.planRowId).doneBlockIds, std::vector<std::string>{"warmup"});
    EXPECT_EQ(storedPlan(today.planRowId).status, WorkoutPlanStatus::inProgress);
    EXPECT_NE(shown(screen, "workout-plan-done"), nullptr);

    runNext();
    runNext();
    EXPECT_EQ(launched, (QStringList{"warmup", "repair", "transfer"}));
    const WorkoutPlanRow row = storedPlan(today.planRowId);
    // The ids come back in alphabetical order and not in the order of the launches, which the list
    // above checks.
    EXPECT_EQ(row.doneBlockIds, (std::vector<std::string>{"repair", "transfer", "warmup"}));
    EXPECT_EQ(row.status, WorkoutPlanStatus::completed);
    ASSERT_TRUE(screen->finishResult());
    EXPECT_EQ(screen->outcomes().size(), 3);
    // The summary alone, though the rings are still open: no encore on this visit.
    EXPECT_NE(shown(screen, "workout-summary"), nullptr);
    EXPECT_EQ(shown(screen, "workout-encore"), nullptr);
    EXPECT_EQ(shown(screen, "workout-block-start"), nullptr);
    EXPECT_TRUE(screen->progressText().isEmpty());
    EXPECT_FALSE(screen->warnsOnLeave());
}

// With no session in the window the service refuses to complete the block. The screen turns that
// refusal into a notice and not an error, so runNext() still sees the run end and the plan row
// stays as it was.
TEST_F(WorkoutScreenOnDisk, ALaunchThatRecordsNothingKeepsTheBlockCurrent) {
    const TodayWorkout today = storePlan(threeBlocks());
    WorkoutScreen* screen = open(today);
    records = false;
    runNext();
    TvSnackBar* bar = TvSnackBar::shownIn(screen);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), "Nothing was recorded — this lesson stays current.");
    EXPECT_EQ(screen->workout().nextBlock()->id, "warmup");
    EXPECT_TRUE(screen->outcomes().isEmpty());
    EXPECT_TRUE(storedPlan(today.planRowId).doneBlockIds.empty());
    EXPECT_EQ(screen->progressText(), "1 of 3 · ~9 min left");

    records = true;  // the same block runs again and now counts
    runNext();
    EXPECT_EQ(launched, (QStringList{"warmup", "warmup"}));
    EXPECT_EQ(storedPlan(today.planRowId).doneBlockIds, std::vector<std::string>{"warmup"});
}

// For each way out the test goes through three attempts on one screen: before any block, after a
// block with the answer to stay, and once more with the answer to leave.
TEST_F(WorkoutScreenOnDisk, EveryWayOutAsksOnceAfterABlock) {
    struct Trigger {
        const char* name;
        std::function<void(WorkoutScreen*)> fire;
    };
    const Trigger triggers[] = {
        {"back control", [](WorkoutScreen* s) { click(shown(s, "desktop-header-back")); }},
        {"leave button", [](WorkoutScreen* s) { click(shown(s, "workout-block-leave")); }},
        {"back gesture", [](WorkoutScreen* s) { QTest::keyClick(s, Qt::Key_Escape); }},
        {"shell navigation", [](WorkoutScreen*) { (void)SessionLeaveGuard::requestLeave(); }},
    };
    // A new plan and a new screen for each way out, so the block done in one pass does not make
    // the next one ask at once.
    for (const Trigger& t : triggers) {
        SCOPED_TRACE(t.name);
        const TodayWorkout today = storePlan(threeBlocks());
        WorkoutScreen* screen = open(today);
        closed = 0;
        // Nothing done yet: out at once.
        t.fire(screen);
        QCoreApplication::processEvents();
        EXPECT_EQ(leaveDialogs(), 0);
        // The shell only asks the guard whether it may go on and closes nothing by itself, so
        // onClosed is not expected from it.
        if (std::string(t.name) != "shell navigation") {
            EXPECT_EQ(closed, 1);
        }

        // onClosed merely counts here, so the screen object outlives the first exit and can still
        // run a block. The counter is cleared to separate that exit from the ones below.
        closed = 0;
        runNext();
        ASSERT_TRUE(screen->warnsOnLeave());
        t.fire(screen);
        ASSERT_TRUE(waitFor([] { return leaveDialog() != nullptr; }));
        EXPECT_EQ(leaveDialogs(), 1);
        answerLeave(false);
        EXPECT_TRUE(waitFor([] { return leaveDialog() == nullptr; }));
        EXPECT_EQ(closed, 0);

        // Having stayed once does not silence the question: the same control asks again.
        t.fire(screen);
        ASSERT_TRUE(waitFor([] { return leaveDialog() != nullptr; }));
        answerLeave(true);
        ASSERT_TRUE(waitFor([] { return leaveDialog() == nullptr; }));
        if (std::string(t.name) != "shell navigation") {
            EXPECT_TRUE(waitFor([&] { return closed == 1; }));
        }
        // Progress stays stored whichever way the learner went.
        EXPECT_EQ(storedPlan(today.planRowId).doneBlockIds, std::vector<std::string>{"warmup"});
    }
}

TEST_F(WorkoutScreenOnDisk, AfterTheSummaryLeavingAsksNothingAndItsButtonsAct) {
    struct Case {
        MotivationAction action;
        int closed;
        int audioSettings;
        QStringList launchedAfter;
    };
    // The extra launch is named "extra-2" because the number is that of the outcomes plus one, and
    // the one-block plan has left a single outcome. Checking the microphone is the action that
    // keeps the screen open.
    const Case cases[] = {
        {MotivationAction::done, 1, 0, {}},
        {MotivationAction::checkMic, 0, 1, {}},
        {MotivationAction::continueUnscored, 1, 0, {}},
        {MotivationAction::oneMore, 1, 0, {"extra-2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.action));
        const TodayWorkout today = storePlan({exerciseBlock("warmup", "sound.perception", 2)});
        WorkoutScreen* screen = open(today);
        runNext();
        ASSERT_TRUE(screen->finishResult());
        ASSERT_NE(shown(screen, "workout-summary-done"), nullptr);
        (void)SessionLeaveGuard::requestLeave();
        QTest::keyClick(screen, Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_EQ(leaveDialogs(), 0);
        // Escape above has already closed the screen once without a question, and the plan's own
        // block was launched. Both records are cleared so that what follows belongs to the
        // summary's button alone.
        closed = 0;
        launched.clear();
        settle(screen->onSummaryAction(c.action));
        QCoreApplication::processEvents();
        EXPECT_EQ(closed, c.closed);
        EXPECT_EQ(audioSettings, c.audioSettings);
        EXPECT_EQ(launched, c.launchedAfter);
        EXPECT_EQ(screen->outcomes().size(), 1) << "the extra block adds no outcome";
        audioSettings = 0;
    }
}

TEST_F(WorkoutScreenOnDisk, AnEncoreRoundMovesOnlyTheRings) {
    const TodayWorkout today = storePlan({exerciseBlock("warmup", "sound.perception", 2)});
    // The second open() below destroys this screen, so the pointer is good only until then.
    WorkoutScreen* first = open(today);
    runNext();
    ASSERT_TRUE(first->finishResult());

    // Opened again on the finished plan: the encore card for the open rings.
    const TodayWorkout done = TodayWorkout::fromRow(storedPlan(today.planRowId));
    WorkoutScreen* screen = open(done);
    // The encore depends on two answers, the day's activity and the inputs, which arrive
    // separately from the opening itself.
    ASSERT_TRUE(waitFor([&] { return !screen->encore().isEmpty(); }));
    QCoreApplication::processEvents();
    ASSERT_NE(shown(screen, "workout-encore"), nullptr);
    EXPECT_NE(shown(screen, "workout-reading-offer-cta"), nullptr);
    EXPECT_EQ(shown(screen, "workout-summary"), nullptr);
    QStringList ringValues;
    for (QWidget* w : screen->findChildren<QWidget*>("workout-encore-ring-value"))
        ringValues << static_cast<TvText*>(w)->config().text;
    // The open rings in their order: 300 of 1500 seconds, then 1 of 3 and 0 of 3.
    EXPECT_EQ(ringValues, (QStringList{"5:00 / 25:00", "1 / 3", "0 / 3"}));

    // Copied, because encore() composes a new list at every call and the round below changes what
    // it returns.
    const EncoreGroup group = screen->encore().front();
    const int readsBefore = reads;
    launched.clear();
    // Has to be set before the click: the launch finishes at once, and the reload that follows it
    // picks up this value.
    activity = day(1500, 3, 3);  // the round closed every ring
    click(shown(screen, QStringLiteral("workout-encore-") + *group.block.exerciseKindId));
    ASSERT_TRUE(waitFor([&] { return !screen->busy(); }));
    EXPECT_EQ(launched, QStringList{group.block.id});
    // At least one more read and no exact number, since what matters is that the round made the
    // screen ask again.
    EXPECT_GT(reads, readsBefore);
    EXPECT_EQ(storedPlan(today.planRowId).doneBlockIds, std::vector<std::string>{"warmup"});
    EXPECT_TRUE(screen->outcomes().isEmpty());
    // All rings closed: the medal, the gold line and no ring lines.
    EXPECT_NE(shown(screen, "workout-encore-medal"), nullptr);
    EXPECT_EQ(shown(screen, "workout-encore-ring"), nullptr);
    EXPECT_EQ(static_cast<TvText*>(shown(screen, "workout-encore-body"))->config().text,
              "Every ring closed. A complete day.");
}

// Without blocks there is no next one, so the screen goes straight to the encore view. Nor is
// there a finished block that a leave could put at stake, so the way out is free.
TEST_F(WorkoutScreenOnDisk, AnEmptyPlanOpensDoneAndAsksNothing) {
    WorkoutScreen* screen = open(storePlan({}));
    EXPECT_EQ(screen->progressText(), "0 of 0");
    EXPECT_NE(shown(screen, "workout-encore"), nullptr);
    ASSERT_NE(shown(screen, "workout-plan"), nullptr);
    EXPECT_TRUE(shown(screen, "workout-plan")->findChildren<QWidget*>("workout-plan-label").isEmpty());
    EXPECT_FALSE(screen->warnsOnLeave());
    click(shown(screen, "desktop-header-back"));
    QCoreApplication::processEvents();
    EXPECT_EQ(leaveDialogs(), 0);
    EXPECT_EQ(closed, 1);
}

TEST_F(WorkoutScreenOnDisk, ARunThatOutlivesTheScreenStillCompletesTheBlock) {
    const TodayWorkout today = storePlan({exerciseBlock("warmup", "sound.perception", 2)});
    WorkoutScreen* screen = open(today);
    held = std::make_shared<QPromise<void>>();
    // The future has to count as running before the launcher hands it out, so the promise is
    // started here and finished by hand further down.
    held->start();
    click(shown(screen, "workout-block-start"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(screen->busy());
    // A second start while one runs is ignored.
    (void)screen->runNextBlock();
    // Still a single launch: the second call came back without reaching the launcher.
    EXPECT_EQ(launched, QStringList{"warmup"});

    // From here on the run has only its own copies. The steps below are those the launcher would
    // have done, in the same order: record, move the clock, finish.
    screen_.reset();
    recordPractice();
    clock_ = clock_.addSecs(120);
    held->finish();
    // There is no screen left whose busy state could be awaited, so the test polls the plan row
    // itself.
    ASSERT_TRUE(waitFor([&] { return storedPlan(today.planRowId).status == WorkoutPlanStatus::completed; }));
    EXPECT_EQ(storedPlan(today.planRowId).doneBlockIds, std::vector<std::string>{"warmup"});
}

}  // namespace
}  // namespace tarvello::app
