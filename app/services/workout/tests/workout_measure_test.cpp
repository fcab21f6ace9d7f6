// What counts as work in a block, the signals of a stored transcript, and the facts of the
// message after a finished plan.

#include <gtest/gtest.h>

#include "services/workout/workout_service.hpp"

namespace tarvello::app {
namespace {

// The rows sit in pairs on both sides of a limit, and a refused row breaks just one rule, so a
// failure points at that rule. Together they pin 2000 ms, one spoken word, a score of 20, and a
// share of prompt words that refuses 3 of 10 and accepts 4 of 10.
TEST(WorkoutWorkRule, DurationWordsPromptShareAndScore) {
    struct Case {
        const char* name;
        AttemptEffort effort;
        bool counts;
    };
    // The braces fill the effort as milliseconds, spoken words, prompt words and score. An absent
    // prompt or score skips its test instead of failing it, which is why the 2000 ms row counts
    // with neither.
    const Case cases[] = {
        {"1999 ms", {1999, 5, std::nullopt, std::nullopt}, false},
        {"2000 ms, one word, no prompt, no score", {2000, 1, std::nullopt, std::nullopt}, true},
        {"no spoken word", {9000, 0, std::nullopt, std::nullopt}, false},
        {"3 of 10 prompt words", {9000, 3, 10, std::nullopt}, false},
        {"4 of 10 prompt words", {9000, 4, 10, std::nullopt}, true},
        {"a prompt of 0 words is no ratio test", {9000, 1, 0, std::nullopt}, true},
        {"score 19", {9000, 5, std::nullopt, 19}, false},
        {"score 20", {9000, 5, std::nullopt, 20}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(attemptCountsAsWork(c.effort), c.counts);
    }
    // A failed attempt is still evidence, because the learner did the work; these three statuses
    // are refused whatever the effort was.
    for (const char* status : {"skipped", "abandoned", "insufficient"})
        EXPECT_FALSE(attemptStatusIsEvidence(status));
    for (const char* status : {"passed", "failed", "completed", ""})
        EXPECT_TRUE(attemptStatusIsEvidence(status));
}

TEST(WorkoutTranscriptSignals, ReadTextsAndFreeSpeech) {
    struct Case {
        const char* name;
        const char* transcript;
        int scored, prompt, spoken;
    };
    // Without an expected text, all three counts follow "words" and the prompt is 0. With one, the
    // heard words are what is scored and spoken: "the cat sat down" gives a prompt of 4, and its
    // two heard words give 2 and 2. When they are missing, the spoken count falls back to "words"
    // (3) but the scored count stays 0. Text that cannot be parsed gives zeros, not an exception.
    const Case cases[] = {
        {"free speech", R"({"words":[{},{},{}]})", 3, 0, 3},
        {"read text", R"({"expected_text":"the cat sat down","words":[{}],"heard":{"words":[{},{}]}})", 2, 4,
         2},
        {"read text without heard words", R"({"expected_text":"one two","words":[{},{},{}]})", 0, 2, 3},
        {"blank expected text", R"({"expected_text":"  ","words":[{}]})", 1, 0, 1},
        {"not an object", "[1,2]", 0, 0, 0},
        {"broken", "{\"words\":", 0, 0, 0},
        {"blank", "", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scoredWordCountFromTranscript(c.transcript), c.scored);
        EXPECT_EQ(promptWordCountFromTranscript(c.transcript), c.prompt);
        EXPECT_EQ(spokenWordCountFromTranscript(c.transcript), c.spoken);
    }
}

// An unknown kind gives an empty list, so a caller must be ready for no session type at all. The
// source is optional in the same way: a drill has none.
TEST(WorkoutSessionKinds, EveryKindHasItsSessionTypeAndReadingKindsASource) {
    EXPECT_EQ(workoutSessionTypesFor("sound.perception"), QStringList{"perception_practice"});
    EXPECT_EQ(workoutSessionTypesFor("word.repair"), QStringList{"word_practice"});
    EXPECT_TRUE(workoutSessionTypesFor("unknown.kind").isEmpty());
    EXPECT_EQ(workoutActivitySourceFor("read.passage"), QString("read_passage"));
    EXPECT_EQ(workoutActivitySourceFor("sound.drill"), std::nullopt);
}

TEST(WorkoutFinishFacts, TriggersFromOutcomesAndTheDay) {
    const auto outcome = [](std::optional<MeasurementConfidence> confidence,
                            std::optional<QString> stepId = {}) {
        // A step id also marks the path step as completed, so one argument drives both the step
        // trigger and the unit lookup.
        WorkoutBlockOutcome o;
        o.block.id = "b";
        o.block.curriculumStepId = stepId;
        o.confidence = confidence;
        o.pathStepCompleted = stepId.has_value();
        return o;
    };
    const WorkoutFinishDay day{WorkoutSituation::normal, 12, 15, false, 10, 4};
    const MotivationFacts plain =
        motivationFactsForFinish({outcome(MeasurementConfidence::usable), outcome({})}, day);
    // Comparing the whole set also proves that this day sets off no other trigger, which makes it
    // a neutral base for the cases below.
    EXPECT_EQ(plain.triggers, QSet<MotivationTrigger>{MotivationTrigger::workoutCompleted});
    EXPECT_EQ(plain.lowSignalBlocks, 0);  // no confidence is no low signal

    const MotivationFacts low = motivationFactsForFinish({outcome(MeasurementConfidence::low)}, day);
    EXPECT_TRUE(low.triggers.contains(MotivationTrigger::lowSignal));
    EXPECT_EQ(low.lowSignalBlocks, 1);

    const MotivationFacts path =
        motivationFactsForFinish({outcome(MeasurementConfidence::high, "en-unit-2-s3")},
                                 {WorkoutSituation::voiceRest, 6, 5, true, 5, 7});
    // The unit is the step id without its last part: "en-unit-2-s3" gives "en-unit-2". An id
    // without such an ending, like "checkpoint" below, gives no unit.
    EXPECT_EQ(path.unitId, QString("en-unit-2"));
    for (MotivationTrigger t : {MotivationTrigger::pathStepCompleted,
                                MotivationTrigger::firstWorkoutCompleted, MotivationTrigger::dailyGoalReached,
                                MotivationTrigger::voiceRestCompleted, MotivationTrigger::streakMilestone})
        EXPECT_TRUE(path.triggers.contains(t)) << static_cast<int>(t);
    EXPECT_EQ(motivationFactsForFinish({outcome(MeasurementConfidence::high, "checkpoint")}, day).unitId,
              std::nullopt);
}

}  // namespace
}  // namespace tarvello::app
