// The phrase take controller over a recorder the test settles: its phases and error reasons,
// the live word position, the score kept across a new take, and late answers dropped.
#include "widgets/practice/phrase_take_controller.hpp"

#include "fake_take_recorder.hpp"

#include <gtest/gtest.h>

namespace tarvello::app {
namespace {

using practice_testing::FakeTakeRecorder;
using P = PracticeRecordPhase;

// The text doubles as the id, so two items made from the same text also share their id.
SentenceDrillItem itemOf(const QString& text, QStringList targets = {}) {
    SentenceDrillItem item;
    item.id = text;
    item.text = text;
    item.analysisTargets = std::move(targets);
    return item;
}

// The target text serves as a label: tests that record twice read it back from the score to tell
// which take it came from.
SentenceAttemptAnalysis analysisOf(const QString& text) {
    SentenceAttemptAnalysis a;
    a.targetText = text.toStdString();
    a.audioPath = "/tmp/sentence-1.wav";
    return a;
}

// The callbacks capture this, so a rig must stay where it was built. Member order matters too:
// members are destroyed in reverse, so the subscription ends first, then the controller, and the
// recorder and clock outlive both.
struct PhraseRig {
    FakeClock clock;
    std::shared_ptr<FakeTakeRecorder> recorder = std::make_shared<FakeTakeRecorder>();
    int notifications = 0, scorers = 0, scored = 0;
    Completer<void> onScored;
    bool scoredHandler = true;
    std::unique_ptr<PhraseTakeController> controller;
    Subscription listening;

    explicit PhraseRig(bool withHandler = true) {
        PhraseTakeOptions o;
        o.clock = &clock;
        // Hands out the one recorder the rig keeps, so the test can settle every take the
        // controller starts through the same object.
        o.makeRecorder = [this] { return recorder; };
        if (withHandler)
            o.onTakeScored = [this](const SentenceDrillItem&, const SentenceScore&) {
                // Each scored take gets a fresh completer, so the test always settles the handler
                // of the latest take. Until it does, the future returned by the stop stays
                // pending.
                ++scored;
                onScored = Completer<void>();
                return onScored.future();
            };
        // The factory counts its calls, which lets a test see when the controller asks for a
        // scorer and not only that it has one.
        controller = std::make_unique<PhraseTakeController>(
            QStringLiteral("en-US"), std::nullopt, std::nullopt,
            [this] {
                ++scorers;
                return SentencePracticeScorer{};
            },
            o);
        listening = controller->listen([this] { ++notifications; });
    }
    // Runs the four steps in the order a take needs: start, microphone open, stop, analysis. The
    // futures are dropped; with a handler installed the take would still be waiting for it on
    // return.
    void recordAndScore(const QString& text) {
        (void)controller->start();
        recorder->opened();
        (void)controller->stopAndScore();
        recorder->analysed(analysisOf(text));
    }
};

TEST(PhraseTakeController, AWholeTakeIsScoredWithTheScorerOfItsStop) {
    PhraseRig rig;
    (void)rig.controller->start();
    EXPECT_TRUE(rig.recorder->starts.empty()) << "nothing to record before an item is loaded";
    // The targets are cleaned on the way to the recorder: "red fish  " loses its trailing spaces
    // and the blank one is left out, so two entries become one.
    rig.controller->load(itemOf(QStringLiteral("red fish blue fish"), {"red fish  ", " "}));
    EXPECT_EQ(rig.recorder->analysisTargets(), QStringList({"red fish"}));
    // Loading alone prepares the recorder, once, before any start.
    EXPECT_EQ(rig.recorder->prewarms, 1);
    (void)rig.controller->start();
    EXPECT_EQ(rig.controller->phase(), P::starting);
    rig.recorder->opened();
    EXPECT_EQ(rig.controller->phase(), P::recording);
    EXPECT_EQ(rig.scorers, 0);
    // The future is kept because the phase and the future settle at different times: phase and
    // score are set when the analysis arrives, the future only after the handler's own future.
    QFuture<std::optional<SentenceScore>> stopped = rig.controller->stopAndScore();
    EXPECT_EQ(rig.scorers, 1) << "the tolerance is read the moment the take stops";
    rig.recorder->analysed(analysisOf(QStringLiteral("red fish blue fish")));
    EXPECT_EQ(rig.controller->phase(), P::result);
    ASSERT_TRUE(rig.controller->score());
    EXPECT_EQ(rig.scored, 1);
    EXPECT_FALSE(stopped.isFinished()) << "the screen's handler is awaited";
    FakeTakeRecorder::settle([&] { rig.onScored.complete(); });
    ASSERT_TRUE(stopped.isFinished());
    EXPECT_TRUE(stopped.result().has_value());
}

TEST(PhraseTakeController, ANewTakeFromTheResultKeepsTheOldScoreUntilTheNewOneIsScored) {
    // Without a handler the take has nothing to wait for after scoring, so the result phase is the
    // end of it and a new start may follow directly.
    PhraseRig rig(false);
    rig.controller->load(itemOf(QStringLiteral("red fish blue fish")));
    rig.recordAndScore(QStringLiteral("first"));
    ASSERT_EQ(rig.controller->phase(), P::result);
    (void)rig.controller->start();
    EXPECT_EQ(rig.controller->phase(), P::starting) << "record again starts at once";
    EXPECT_EQ(rig.recorder->starts.size(), 2u);
    // The screen can go on showing the first score through the second take; it is replaced in one
    // step when the second analysis arrives, with no empty score in between.
    ASSERT_TRUE(rig.controller->score());
    EXPECT_EQ(rig.controller->score()->analysis.targetText, "first");
    rig.recorder->opened();
    (void)rig.controller->stopAndScore();
    rig.recorder->analysed(analysisOf(QStringLiteral("second")));
    EXPECT_EQ(rig.controller->score()->analysis.targetText, "second");
}

TEST(PhraseTakeController, TheLiveCursorIsClampedAndOnlyChangesNotify) {
    PhraseRig rig;
    rig.controller->load(itemOf(QStringLiteral("one two three")));
    (void)rig.controller->start();
    rig.recorder->opened();
    // Loading, starting and opening have already notified, so the count is taken here and only the
    // cursor's notifications are measured.
    const int before = rig.notifications;
    // Three words allow positions 0 to 3. Sending 9 gives 3 and notifies; 7 also gives 3, so
    // nothing changed and nobody is told; -4 gives 0. The comparison is thus made after clamping.
    // The six steps add up to four notifications.
    const struct {
        int sent;
        int index;
        int notified;
    } steps[] = {{1, 1, 1}, {1, 1, 0}, {2, 2, 1}, {9, 3, 1}, {7, 3, 0}, {-4, 0, 1}};
    int total = before;
    for (const auto& s : steps) {
        rig.recorder->cursor.add(s.sent);
        total += s.notified;
        EXPECT_EQ(rig.controller->liveWordIndex(), s.index) << s.sent;
        EXPECT_EQ(rig.notifications, total) << s.sent;
    }
    // Moves the cursor off its end first, so that the 3 sent after the stop is a visible change.
    rig.recorder->cursor.add(2);
    (void)rig.controller->stopAndScore();
    rig.recorder->cursor.add(3);
    EXPECT_EQ(rig.controller->liveWordIndex(), 3) << "the flush's final cursor still counts";
    rig.controller->retry();
    // A value of 1 is in range, so the index staying at 0 shows that the cursor was ignored and
    // not clamped.
    rig.recorder->cursor.add(1);
    EXPECT_EQ(rig.controller->liveWordIndex(), 0) << "a superseded take's cursor is dropped";
}

TEST(PhraseTakeController, AOneWordItemFollowsNoCursor) {
    PhraseRig rig;
    rig.controller->load(itemOf(QStringLiteral("bonjour")));
    (void)rig.controller->start();
    rig.recorder->opened();
    const int before = rig.notifications;
    // For one word 1 would be a valid position, so an index of 0 can only mean that the cursor is
    // not followed.
    rig.recorder->cursor.add(1);
    EXPECT_EQ(rig.controller->liveWordIndex(), 0);
    EXPECT_EQ(rig.notifications, before);
}

// Three parties act in these steps: the controller is called (load, start, stop, retry, cancel),
// the recorder answers (opened, refused, analysed, stopFails), and the screen's handler settles
// (scoredDone, scoredFails).
enum class PhraseStep {
    load,
    start,
    opened,
    refused,
    stop,
    analysed,
    stopFails,
    scoredDone,
    scoredFails,
    retry,
    cancel
};

// The state expected after the last step. The starts field counts what reached the recorder: a
// refused start counts, a start the controller ignores does not.
struct PhraseCase {
    const char* name;
    std::vector<PhraseStep> steps;
    P phase;
    std::optional<PhraseTakeError> error;
    bool hasScore;
    int starts;
};

TEST(PhraseTakeController, PhaseTable) {
    using PS = PhraseStep;
    // A refused microphone goes back to the prompt with a recorder error, so the learner can start
    // again; a failed stop lands in the error phase, which only retry or load leaves. A failing
    // handler also ends in error, yet the score stays because the take had been scored before the
    // handler ran.
    const PhraseCase cases[] = {
        {"the microphone refuses",
         {PS::load, PS::start, PS::refused},
         P::prompt,
         PhraseTakeError::recorder,
         false,
         1},
        {"the stop fails",
         {PS::load, PS::start, PS::opened, PS::stop, PS::stopFails},
         P::error,
         PhraseTakeError::analyze,
         false,
         1},
        {"the screen's handler fails",
         {PS::load, PS::start, PS::opened, PS::stop, PS::analysed, PS::scoredFails},
         P::error,
         PhraseTakeError::analyze,
         true,
         1},
        {"no start from error",
         {PS::load, PS::start, PS::opened, PS::stop, PS::stopFails, PS::start},
         P::error,
         PhraseTakeError::analyze,
         false,
         1},
        {"retry then start",
         {PS::load, PS::start, PS::opened, PS::stop, PS::stopFails, PS::retry, PS::start},
         P::starting,
         std::nullopt,
         false,
         2},
        {"no start while recording",
         {PS::load, PS::start, PS::opened, PS::start},
         P::recording,
         std::nullopt,
         false,
         1},
        {"no start while analysing",
         {PS::load, PS::start, PS::opened, PS::stop, PS::start},
         P::analyzing,
         std::nullopt,
         false,
         1},
        {"load during analysis drops it",
         {PS::load, PS::start, PS::opened, PS::stop, PS::load, PS::analysed},
         P::prompt,
         std::nullopt,
         false,
         1},
        {"load during analysis drops a failure too",
         {PS::load, PS::start, PS::opened, PS::stop, PS::load, PS::stopFails},
         P::prompt,
         std::nullopt,
         false,
         1},
        {"retry while opening",
         {PS::load, PS::start, PS::retry, PS::opened},
         P::prompt,
         std::nullopt,
         false,
         1},
        {"cancel keeps the phase",
         {PS::load, PS::start, PS::opened, PS::cancel},
         P::recording,
         std::nullopt,
         false,
         1},
        {"a scored take",
         {PS::load, PS::start, PS::opened, PS::stop, PS::analysed, PS::scoredDone},
         P::result,
         std::nullopt,
         true,
         1},
    };
    for (const PhraseCase& c : cases) {
        SCOPED_TRACE(c.name);
        PhraseRig rig;
        for (PhraseStep s : c.steps) {
            switch (s) {
                case PS::load:
                    rig.controller->load(itemOf(QStringLiteral("a small red fish")));
                    break;
                case PS::start:
                    (void)rig.controller->start();
                    break;
                case PS::opened:
                    rig.recorder->opened();
                    break;
                case PS::refused:
                    rig.recorder->refuses();
                    break;
                case PS::stop:
                    (void)rig.controller->stopAndScore();
                    break;
                case PS::analysed:
                    rig.recorder->analysed(analysisOf(QStringLiteral("a small red fish")));
                    break;
                case PS::stopFails:
                    rig.recorder->stopFails();
                    break;
                case PS::scoredDone:
                    FakeTakeRecorder::settle([&] { rig.onScored.complete(); });
                    break;
                case PS::scoredFails:
                    FakeTakeRecorder::settle([&] { rig.onScored.fail(std::runtime_error("no database")); });
                    break;
                case PS::retry:
                    rig.controller->retry();
                    break;
                case PS::cancel:
                    (void)rig.controller->cancel();
                    break;
            }
            // Spinning after each step lets queued continuations run before the next one. Late
            // answers then meet the state the earlier steps really left behind.
            FakeTakeRecorder::spin();
        }
        EXPECT_EQ(rig.controller->phase(), c.phase) << practiceRecordPhaseName(rig.controller->phase());
        EXPECT_EQ(rig.controller->error(), c.error);
        EXPECT_EQ(rig.controller->score().has_value(), c.hasScore);
        EXPECT_EQ(static_cast<int>(rig.recorder->starts.size()), c.starts);
    }
}

TEST(PhraseTakeController, AFailingBeforeStartNeverFailsTheTake) {
    FakeClock clock;
    auto recorder = std::make_shared<FakeTakeRecorder>();
    // Built without the rig, because the options need a hook that the rig does not set.
    PhraseTakeOptions o;
    o.clock = &clock;
    o.makeRecorder = [&] { return recorder; };
    o.onBeforeStart = [] {
        return failedFuture<void>(std::make_exception_ptr(std::runtime_error("no player")));
    };
    PhraseTakeController controller(
        QStringLiteral("en-US"), std::nullopt, std::nullopt, [] { return SentencePracticeScorer{}; }, o);
    controller.load(itemOf(QStringLiteral("two words")));
    (void)controller.start();
    // Checked before any event is processed: the recorder must be started within the call itself,
    // not after the hook's future has settled.
    EXPECT_EQ(recorder->starts.size(), 1u) << "the recorder starts beside the prompt's stop";
    recorder->opened();
    EXPECT_EQ(controller.phase(), P::recording);
    EXPECT_FALSE(controller.error());
    // Disposing during a recording must cancel the open take, and do it exactly once.
    controller.dispose();
    EXPECT_EQ(recorder->cancels, 1);
}

}  // namespace
}  // namespace tarvello::app
