// The workout screen, light and dark, wide and narrow, into
// <build>/gallery/workout/<name>-<theme>-<width>.png: a fresh plan, half done, the encore card
// with rings open and with every ring closed, and the summary with and without a message.
#include <QDir>
#include <QScrollArea>

#include <gtest/gtest.h>

#include "screens/workout/tests/workout_screen_fixture.hpp"
#include "screens/workout/workout_screen.hpp"
#include "screens/workout/workout_summary_panel.hpp"
#include "testsupport/wait/rest_wait.hpp"
#include "tv_design_tokens/gallery_stage.hpp"

namespace tarvello::app {
namespace {

using namespace workout_testing;

// Renders each named state in two themes and two widths, four PNG files a name, by building a
// fresh window, placing the widget, waiting for it to rest and grabbing the window. The pictures
// are not compared with anything: a test fails here when a file cannot be saved. The screen states
// differ in plan and activity, while the summaries share one set of outcomes and differ in the
// result.
const tokens::ThemeMode kModes[] = {tokens::ThemeMode::light, tokens::ThemeMode::dark};
const int kWidths[] = {1100, 420};

void save(QWidget& window, const QString& name, tokens::ThemeMode mode, int width) {
    const QString dir = tokens::galleryDirFor(QStringLiteral("workout"));
    QDir().mkpath(dir);
    // The two-argument call fills %1 and %2 in one pass and the next fills %3, giving for example
    // encore-gold-dark-420.png.
    const QString file = QDir(dir).filePath(QStringLiteral("%1-%2-%3.png")
                                                .arg(name, mode == tokens::ThemeMode::dark ? "dark" : "light")
                                                .arg(width));
    // EXPECT rather than ASSERT, so one failed save is reported and the remaining pictures are
    // still made.
    EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
}

// The screen over `today` with the day's rings; the finished plan's summary when `finish` is given.
void shootScreen(const QString& name, const TodayWorkout& today, const DailyActivity& activity) {
    for (tokens::ThemeMode mode : kModes)
        for (int width : kWidths) {
            ScreenWindow window({width, 860}, mode);
            WorkoutScreenEnv env;
            env.workout = today;
            // Captures the day by value, so the callback does not depend on the caller's
            // reference.
            env.readActivity = [activity](const DailyActivityTargets&) {
                return QtFuture::makeReadyFuture(activity);
            };
            env.encoreInputs = [] { return QtFuture::makeReadyFuture(encoreInputs()); };
            auto* screen = new WorkoutScreen(std::move(env), &window);
            window.place(screen);
            // The rings and the encore inputs arrive through futures, so a grab straight after
            // placing could catch the screen before they are in.
            test_wait::waitForRest();
            save(window, name, mode, width);
        }
}

// Fills what the three outcomes have in common; path step and skill changes keep their defaults
// unless the caller sets them.
WorkoutBlockOutcome outcome(const WorkoutBlock& block, int seconds, MeasurementConfidence confidence,
                            int score) {
    WorkoutBlockOutcome o;
    o.block = block;
    o.seconds = seconds;
    o.confidence = confidence;
    o.averageScore = score;
    return o;
}

void shootSummary(const QString& name, const WorkoutFinishResult& result) {
    const QList<WorkoutBlock> blocks = threeBlocks();
    // One block each at high, usable and low confidence, with 130, 240 and 170 seconds: 540 in
    // all, the nine minutes the three blocks estimate.
    WorkoutBlockOutcome step = outcome(blocks[1], 240, MeasurementConfidence::usable, 84);
    // Changes the outcome's own copy of the block; the list it came from keeps a plain exercise.
    step.block.curriculumStepId = QStringLiteral("fr-u4-s2");
    step.pathStepCompleted = true;
    step.skillChanges = {{QStringLiteral("fr-u4"), SkillStabilityState::forming, true, false}};
    const QList<WorkoutBlockOutcome> outcomes = {outcome(blocks[0], 130, MeasurementConfidence::high, 91),
                                                 step,
                                                 outcome(blocks[2], 170, MeasurementConfidence::low, 66)};
    for (tokens::ThemeMode mode : kModes)
        for (int width : kWidths) {
            ScreenWindow window({width, 760}, mode);
            auto* stage = new QWidget(&window);
            auto* column = new QVBoxLayout(stage);
            column->setContentsMargins(20, 20, 20, 20);
            column->addWidget(new WorkoutSummaryPanel({.outcomes = outcomes, .result = result}, stage));
            // Takes up the spare height, so the panel sits at the top instead of being stretched
            // down the 760 pixel window.
            column->addStretch(1);
            window.place(stage);
            test_wait::waitForRest();  // the mascot's pop-in
            save(window, name, mode, width);
        }
}

TEST(WorkoutGallery, Screens) {
    shootScreen("fresh", todayWith(fiveBlocks()), day(120, 1, 0));
    shootScreen("half-done", todayWith(fiveBlocks(), {"review", "path"}), day(420, 2, 1));
    QList<WorkoutBlock> done = threeBlocks();
    TodayWorkout complete = todayWith(done, {"warmup", "repair", "transfer"});
    // Needed even with all three blocks done, since todayWith goes no further than inProgress.
    complete.status = WorkoutPlanStatus::completed;
    shootScreen("encore-open", complete, day(540, 1, 1));
    // Same finished plan as the picture before, with all three activity figures raised, so the two
    // differ by the rings alone.
    shootScreen("encore-gold", complete, day(1600, 3, 3));
}

TEST(WorkoutGallery, Summaries) {
    // An empty result carries no message, which gives the plain variant.
    shootSummary("summary-plain", {});
    WorkoutFinishResult lowSignal;
    lowSignal.message = MotivationMessage{motivationIntentById("safety.low-signal"), {}};
    shootSummary("summary-message", lowSignal);
}

}  // namespace
}  // namespace tarvello::app
