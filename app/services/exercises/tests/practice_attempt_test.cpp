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
    EXPECT_EQ(tally.outcome("rue"), (PracticeItemOutcome{true, 85, true, true, "rue"}));
    EXPECT_EQ(tally.outcome("roue"), (PracticeItemOutcome{false, std::nullopt, false, false, "roue"}));
    EXPECT_EQ(tally.outcome("vu"), (PracticeItemOutcome{true, std::nullopt, true, false, "vu"}));
    EXPECT_EQ(tally.targets(), (QStringList{"rue", "roue", "vu"}));
}

// An attempt at one of an item's several trials (a liaison item's choose and say trials).
PracticeAttempt trialAttempt(const char* trial, std::optional<int> score, bool passed) {
    PracticeAttempt a = attempt("x", score, passed);
    a.trial = trial;
    return a;
}

// Each row: the attempts on one item, in order, and what the item ends as. Attempts at one trial
// are its retries, the best of them deciding it; an item given several trials passes only when
// each of them passed, and scores their mean.
TEST(PracticeAttempts, AnItemsOutcomeFollowsItsBestScoredAttempt) {
    struct Row {
        const char* what;
        std::vector<PracticeAttempt> attempts;
        bool passed;
        std::optional<int> best;
    };
    const std::vector<Row> rows = {
        {"60 failed, then 90 passed", {attempt("x", 60, false), attempt("x", 90, true)}, true, 90},
        {"90 passed, then 95 failed", {attempt("x", 90, true), attempt("x", 95, false)}, false, 95},
        {"80 passed, then 80 failed: a tie keeps the first",
         {attempt("x", 80, true), attempt("x", 80, false)},
         true,
         80},
        {"an unscored pass alone passes", {attempt("x", std::nullopt, true)}, true, std::nullopt},
        {"an unscored pass, then a scored failure decides",
         {attempt("x", std::nullopt, true), attempt("x", 40, false)},
         false,
         40},
        {"a scored failure, then an unscored pass does not pass",
         {attempt("x", 40, false), attempt("x", std::nullopt, true)},
         false,
         40},
        {"chosen wrong, said right",
         {trialAttempt("choose", 0, false), trialAttempt("say", 95, true)},
         false,
         48},
        {"chosen wrong, said right, chosen wrong again",
         {trialAttempt("choose", 0, false), trialAttempt("say", 95, true), trialAttempt("choose", 0, false)},
         false,
         48},
        {"chosen right, said wrong",
         {trialAttempt("choose", 100, true), trialAttempt("say", 40, false)},
         false,
         70},
        {"chosen wrong, said right, put right",
         {trialAttempt("choose", 0, false), trialAttempt("say", 95, true), trialAttempt("choose", 100, true)},
         true,
         98},
        {"said right, then unscored",
         {trialAttempt("say", 90, true), trialAttempt("say", std::nullopt, false)},
         true,
         90},
    };
    for (const Row& row : rows) {
        PracticeTally tally;
        for (const PracticeAttempt& a : row.attempts) tally.add(a);
        EXPECT_EQ(tally.outcome("x").passed, row.passed) << row.what;
        EXPECT_EQ(tally.outcome("x").bestScore, row.best) << row.what;
    }
}

// Six liaison items, two of them chosen wrong and said right: four mastered of six.
TEST(PracticeAttempts, ASessionCountsAnItemChosenWrongAsNotMastered) {
    PracticeTally session;
    for (int i = 0; i < 6; ++i) {
        const QString item = QStringLiteral("item %1").arg(i);
        for (PracticeAttempt a :
             {trialAttempt("choose", i < 2 ? 0 : 100, i >= 2), trialAttempt("say", 95, true)}) {
            a.target = item;
            session.add(a);
        }
    }
    EXPECT_EQ(session.passed(), 4);
    EXPECT_EQ(session.scored(), 6);
    EXPECT_EQ(session.targets().size(), 6) << "one item, whatever its trials";
}

TEST(PracticeAttempts, SessionCountsComeFromTheItemOutcomes) {
    PracticeTally tally;
    tally.add(attempt("a", 75, false));  // at the threshold: close
    tally.add(attempt("b", 74, false));  // one below: not close
    tally.add(attempt("c", 75, true));
    tally.add(attempt("d", std::nullopt, false, false));
    EXPECT_EQ(tally.close(75), 1);
    EXPECT_EQ(tally.credited(), 3);
    EXPECT_EQ(tally.scored(), 3);
    EXPECT_EQ(tally.passed(), 1);
    EXPECT_EQ(tally.bestItem(), (PracticeBestItem{75, "a"})) << "equal best scores: the first attempted";
    EXPECT_EQ(tally.meanScore(), 75);  // 224 / 3 = 74.67

    PracticeTally halves;
    halves.add(attempt("a", 70, false));
    halves.add(attempt("b", 75, false));
    EXPECT_EQ(halves.meanScore(), 73) << "72.5 rounds away from zero";
    EXPECT_EQ(PracticeTally{}.meanScore(), std::nullopt);
    EXPECT_EQ(PracticeTally{}.bestItem(), std::nullopt);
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
