#include <gtest/gtest.h>

#include "engine/dao/exercise_dao.hpp"
#include "services/exercises/practice_attempt.hpp"

namespace tarvello::app {
namespace {

TEST(MistakeLogs, EachWrongItemGetsOneCorrectionRound) {
    MistakeLog log;
    log.record("a", false);
    log.record("a", false);
    log.record("b", false);
    log.record("c", false);
    log.record("c", true);
    log.record("", false);
    EXPECT_EQ(log.outstanding(), (QStringList{"a", "b"}));

    EXPECT_EQ(log.takeForCorrection(), (QStringList{"a", "b"}));
    EXPECT_TRUE(log.takeForCorrection().isEmpty());
    log.record("a", false);
    EXPECT_TRUE(log.outstanding().isEmpty()) << "taken for correction: not outstanding again";
    log.record("d", false);
    EXPECT_EQ(log.outstanding(), QStringList{"d"});
}

PracticeAttempt attempt(const char* target, std::optional<int> score, bool passed, bool counted = true,
                        int spokenMs = 0) {
    PracticeAttempt a;
    a.status = passed ? "passed" : "failed";
    a.target = target;
    a.score = score;
    a.scored = score.has_value();
    a.passed = passed;
    a.counted = counted;
    a.spokenMs = spokenMs;
    return a;
}

TEST(PracticeAttempts, ATallyKeepsTheBestScoreAndCountsEveryAttempt) {
    PracticeTally tally;
    tally.add(attempt("rue", 40, false, true, 900));
    tally.add(attempt("rue", 85, true, true, 800));
    tally.add(attempt("rue", 60, false, true, 700));
    tally.add(attempt("roue", std::nullopt, false, false, 300));
    tally.add(attempt("vu", std::nullopt, true));
    tally.add(attempt("vu", std::nullopt, false));
    EXPECT_EQ(tally.attempts(), 6);
    EXPECT_EQ(tally.spokenMs(), 2700) << "an attempt that does not count still adds its spoken time";
    EXPECT_EQ(tally.outcome("rue"), (PracticeItemOutcome{true, 85, true}));
    EXPECT_EQ(tally.outcome("roue"), (PracticeItemOutcome{false, std::nullopt, false}));
    EXPECT_EQ(tally.outcome("vu"), (PracticeItemOutcome{true, std::nullopt, true}));
    EXPECT_EQ(tally.targets(), (QStringList{"rue", "roue", "vu"}));
}

TEST(PracticeAttempts, AnAttemptThatDoesNotCountIsStoredAsInsufficient) {
    PracticeAttempt a = attempt("rue", 72, true, false, 1200);
    a.payload = {{"evidence", "production"}, {"round_id", 3}};
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    const NewExerciseAttempt row = a.toNewExerciseAttempt(9, at);
    EXPECT_EQ(row.sessionId, 9);
    EXPECT_EQ(row.status, "insufficient");
    EXPECT_EQ(row.target, "rue");
    EXPECT_EQ(row.score, 72);
    ASSERT_TRUE(row.payload);
    EXPECT_EQ(row.payload->at("evidence"), "production");
    a.counted = true;
    EXPECT_EQ(a.toNewExerciseAttempt(9, at).status, "passed");
    EXPECT_FALSE(PracticeAttempt{}.toNewExerciseAttempt(1, at).payload) << "no payload is stored as NULL";
}

}  // namespace
}  // namespace tarvello::app
