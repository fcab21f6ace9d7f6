// The training take controller over a recorder the test settles step by step: its table of
// phases, the generation guard against late answers, the failure flag and dispose.
#include "widgets/practice/training_take_controller.hpp"

#include "fake_take_recorder.hpp"

#include <gtest/gtest.h>

namespace tarvello::app {
namespace {

using practice_testing::FakeTakeRecorder;
using P = PracticeRecordPhase;

// Each value is one event in the life of a take: a call to the controller, an answer from the
// recorder, an answer from the analysis handler, or a stretch of silence. TrainingRig::run carries
// them out, so a new value also needs a case there.
enum class TrainingStep {
    start,
    opened,
    refused,
    stop,
    silence,  // the learner never speaks: the auto-stop ends the take
    analysed,
    stopFails,
    handlerDone,
    handlerFails,
    reset,
    showResult,
    cancel,
    dispose,
};

// The controller keeps a pointer to `clock`, and its callbacks write to the counters and to
// `handler`. Members are destroyed in reverse order, so these have to be declared before the
// controller in order to outlive it.
struct TrainingRig {
    FakeClock clock;
    std::shared_ptr<FakeTakeRecorder> recorder = std::make_shared<FakeTakeRecorder>();
    int analyses = 0, notifications = 0, beforeAnalysis = 0;
    // Stands for the answer to the latest analysis. The analysis callback replaces it on each
    // call, so handlerDone and handlerFails settle the future the controller is waiting on now.
    Completer<void> handler;
    std::unique_ptr<TrainingTakeController> controller;
    Subscription listening;

    TrainingRig() {
        TrainingTakeHooks hooks;
        hooks.clock = &clock;
        hooks.onBeforeAnalysis = [this] { ++beforeAnalysis; };
        controller = std::make_unique<TrainingTakeController>(
            [this](const SentenceAttemptAnalysis&) {
                ++analyses;
                handler = Completer<void>();
                return handler.future();
            },
            recorder, hooks);
        listening = controller->listen([this] { ++notifications; });
    }

    // Performs one step, then spins the event loop so that the continuations it made ready run
    // before the next step. The futures the controller returns are ignored: a step is judged by
    // phase, flag and counts.
    void run(TrainingStep step) {
        switch (step) {
            case TrainingStep::start:
                (void)controller->start(QStringLiteral("kana"));
                break;
            case TrainingStep::opened:
                recorder->opened();
                break;
            case TrainingStep::refused:
                recorder->refuses();
                break;
            case TrainingStep::stop:
                (void)controller->stopAndHandle();
                break;
            case TrainingStep::silence:
                // The clock moves by 80 before each of the 80 zero levels, 6400 in all, which is
                // enough to trip the auto-stop for the text "kana". Levels that arrive after the
                // stop must not cause a second one.
                for (int t = 0; t < 80; ++t) {
                    clock.advance(80);
                    recorder->level(0.0);
                }
                break;
            case TrainingStep::analysed:
                recorder->analysed();
                break;
            case TrainingStep::stopFails:
                recorder->stopFails();
                break;
            case TrainingStep::handlerDone:
                FakeTakeRecorder::settle([this] { handler.complete(); });
                break;
            case TrainingStep::handlerFails:
                FakeTakeRecorder::settle([this] { handler.fail(std::runtime_error("could not save")); });
                break;
            case TrainingStep::reset:
                controller->reset();
                break;
            case TrainingStep::showResult:
                controller->showResult();
                break;
            case TrainingStep::cancel:
                (void)controller->cancel();
                break;
            case TrainingStep::dispose:
                controller->dispose();
                break;
        }
        FakeTakeRecorder::spin();
    }
};

// One path through the phases and the state expected at its end. The counts are totals over all
// steps and cover only calls that got through, so a start the controller ignores does not raise
// `starts`. Rows fill the fields by position: keep the order when adding one.
struct TrainingCase {
    const char* name;
    std::vector<TrainingStep> steps;
    P phase;
    bool failed;
    int starts, stops, cancels, analyses;
};

using TS = TrainingStep;
// Ignored calls show as counts that do not grow: start, start gives one start. Late answers show
// the generation at work: in start, reset, opened the reset raises it from 1 to 2, the opening
// still carries 1, and the recorder is cancelled once while the phase stays at prompt. A reset
// before the analysis arrives leaves `analyses` at 0; a reset after the handler ran leaves it at 1
// and only drops the failure. Dispose adds one cancel and leaves the phase alone.
const TrainingCase kTrainingCases[] = {
    {"a whole take",
     {TS::start, TS::opened, TS::stop, TS::analysed, TS::handlerDone},
     P::result,
     false,
     1,
     1,
     0,
     1},
    {"start while starting", {TS::start, TS::start}, P::starting, false, 1, 0, 0, 0},
    {"start while recording", {TS::start, TS::opened, TS::start}, P::recording, false, 1, 0, 0, 0},
    {"start while analysing", {TS::start, TS::opened, TS::stop, TS::start}, P::analyzing, false, 1, 1, 0, 0},
    {"start from the result",
     {TS::start, TS::opened, TS::stop, TS::analysed, TS::start},
     P::result,
     false,
     1,
     1,
     0,
     1},
    {"stop outside recording", {TS::stop, TS::start, TS::stop}, P::starting, false, 1, 0, 0, 0},
    {"the microphone refuses", {TS::start, TS::refused}, P::prompt, true, 1, 0, 0, 0},
    {"a new start clears the flag", {TS::start, TS::refused, TS::start}, P::starting, false, 2, 0, 0, 0},
    {"silence stops the take", {TS::start, TS::opened, TS::silence}, P::analyzing, false, 1, 1, 0, 0},
    {"an auto-stop after a manual stop",
     {TS::start, TS::opened, TS::stop, TS::silence},
     P::analyzing,
     false,
     1,
     1,
     0,
     0},
    {"the stop fails", {TS::start, TS::opened, TS::stop, TS::stopFails}, P::prompt, true, 1, 1, 0, 0},
    {"the handler fails after the result",
     {TS::start, TS::opened, TS::stop, TS::analysed, TS::handlerFails},
     P::prompt,
     true,
     1,
     1,
     0,
     1},
    {"reset while the recorder opens", {TS::start, TS::reset, TS::opened}, P::prompt, false, 1, 0, 1, 0},
    {"reset during analysis",
     {TS::start, TS::opened, TS::stop, TS::reset, TS::analysed},
     P::prompt,
     false,
     1,
     1,
     0,
     0},
    {"reset after the handler ran: its failure is dropped",
     {TS::start, TS::opened, TS::stop, TS::analysed, TS::reset, TS::handlerFails},
     P::prompt,
     false,
     1,
     1,
     0,
     1},
    {"show result during analysis",
     {TS::start, TS::opened, TS::stop, TS::showResult, TS::analysed},
     P::result,
     false,
     1,
     1,
     0,
     0},
    {"a failed stop of a superseded take",
     {TS::start, TS::opened, TS::stop, TS::reset, TS::stopFails},
     P::prompt,
     false,
     1,
     1,
     0,
     0},
    {"cancel while recording keeps the phase",
     {TS::start, TS::opened, TS::cancel},
     P::recording,
     false,
     1,
     0,
     1,
     0},
    {"silence after cancel does nothing",
     {TS::start, TS::opened, TS::cancel, TS::silence},
     P::recording,
     false,
     1,
     0,
     1,
     0},
    {"dispose during analysis",
     {TS::start, TS::opened, TS::stop, TS::dispose, TS::analysed},
     P::analyzing,
     false,
     1,
     1,
     1,
     0},
};

// Only the end state is checked, so a wrong phase that a later step corrects goes unnoticed; give
// such a path a shorter row of its own.
TEST(TrainingTakeController, PhaseTable) {
    for (const TrainingCase& c : kTrainingCases) {
        SCOPED_TRACE(c.name);
        TrainingRig rig;
        for (TrainingStep s : c.steps) rig.run(s);
        EXPECT_EQ(rig.controller->phase(), c.phase) << practiceRecordPhaseName(rig.controller->phase());
        EXPECT_EQ(rig.controller->failed(), c.failed);
        EXPECT_EQ(static_cast<int>(rig.recorder->starts.size()), c.starts);
        EXPECT_EQ(rig.recorder->stops, c.stops);
        EXPECT_EQ(rig.recorder->cancels, c.cancels);
        EXPECT_EQ(rig.analyses, c.analyses);
        // stopAndHandle calls the hook just before it stops the recorder, so both counts rise
        // together. A hook run for an ignored stop would make them differ.
        EXPECT_EQ(rig.beforeAnalysis, rig.recorder->stops) << "the scorer is captured at every stop";
    }
}

// Dispose comes while the analysis is pending, then all that would otherwise notify is tried: the
// late analysis, reset and showResult. The last two still change the phase, but notify stays
// silent, so the count remains 3.
TEST(TrainingTakeController, NothingIsAnnouncedAfterDispose) {
    TrainingRig rig;
    rig.run(TS::start);
    rig.run(TS::opened);
    rig.run(TS::stop);
    const int before = rig.notifications;
    EXPECT_EQ(before, 3) << "starting, recording, analysing";
    rig.run(TS::dispose);
    rig.run(TS::analysed);
    rig.controller->reset();
    rig.controller->showResult();
    EXPECT_EQ(rig.notifications, before);
    EXPECT_EQ(rig.analyses, 0);
    EXPECT_EQ(rig.recorder->levelListens, 1);
    // The stop had already disarmed the auto-stop, so the disarm inside dispose finds nothing left
    // to do; this checks the end state.
    EXPECT_FALSE(rig.recorder->levelListener.onLevel) << "dispose disarmed the auto-stop";
}

// No list leaves the recorder's targets as they are, while a given list replaces them even when
// empty. The controller hands the list on unchanged, so trimming "  ki " and dropping the null
// string happen on the recorder's side.
TEST(TrainingTakeController, AnalysisTargetsReplaceTheRecordersOnlyWhenGiven) {
    TrainingRig rig;
    rig.recorder->setAnalysisTargets({QStringLiteral("ka"), QStringLiteral("か")});
    (void)rig.controller->start(QStringLiteral("ka"));
    EXPECT_EQ(rig.recorder->analysisTargets(), QStringList({"ka", "か"}));
    // start is ignored outside the prompt, so without this reset the next call would return before
    // setting any targets.
    rig.controller->reset();
    (void)rig.controller->start(QStringLiteral("ka"), QStringList{});
    EXPECT_TRUE(rig.recorder->analysisTargets().isEmpty()) << "an empty list analyses the text alone";
    rig.controller->reset();
    (void)rig.controller->start(QStringLiteral("ka"), QStringList{QStringLiteral("  ki "), QString()});
    EXPECT_EQ(rig.recorder->analysisTargets(), QStringList({"ki"}));
}

TEST(TrainingTakeController, BeforeStartIsAwaitedAndItsFailureFailsTheTake) {
    FakeClock clock;
    auto recorder = std::make_shared<FakeTakeRecorder>();
    Completer<void> before;
    TrainingTakeHooks hooks;
    hooks.clock = &clock;
    hooks.onBeforeStart = [&] {
        // Each start needs a fresh completer, as the first is already used up when the second take
        // begins. start calls the hook before it returns, so `before` is the current one when the
        // test settles it.
        before = Completer<void>();
        return before.future();
    };
    TrainingTakeController controller([](const SentenceAttemptAnalysis&) { return doneFuture(); }, recorder,
                                      hooks);
    (void)controller.start(QStringLiteral("a"));
    FakeTakeRecorder::spin();
    EXPECT_TRUE(recorder->starts.empty()) << "the microphone waits for the prompt to stop";
    FakeTakeRecorder::settle([&] { before.complete(); });
    EXPECT_EQ(recorder->starts.size(), 1u);
    recorder->refuses();
    ASSERT_TRUE(controller.failed());

    (void)controller.start(QStringLiteral("a"));
    // The second start cleared the flag left by the refusal, so the flag read below comes from
    // this failure. The recorder is not reached, which keeps its starts at 1.
    FakeTakeRecorder::settle([&] { before.fail(std::runtime_error("player stuck")); });
    EXPECT_EQ(controller.phase(), P::prompt);
    EXPECT_TRUE(controller.failed());
    EXPECT_EQ(recorder->starts.size(), 1u);
}

}  // namespace
}  // namespace tarvello::app
