// Encore rounds for the open rings: which ring comes first, which kind serves it, the limits on
// rounds and kinds, and the grouping of repeated rounds.

#include <gtest/gtest.h>

#include "services/exercises/exercise_kind.hpp"
#include "services/workout/workout_encore.hpp"

namespace tarvello::app {
namespace {

EncoreInputs everythingOfferable(QStringList sounds = {}) {
    EncoreInputs in;
    for (const ExerciseKind& k : exerciseKinds()) in.offerableKindIds.insert(k.id);
    in.topErrorSounds = std::move(sounds);
    return in;
}

// A day whose range and aim rings are closed, so only the voice ring is open.
DailyActivity onlyVoiceOpen() {
    DailyActivity day;
    day.tiersPractised = {ExerciseTier::sound, ExerciseTier::word, ExerciseTier::passage};
    day.targetsPractised = {"θ"};
    day.focusSounds = {"θ"};
    return day;
}

TEST(EncoreRounds, NothingOfferableOrEverythingClosedGivesNone) {
    EXPECT_TRUE(composeEncore(DailyActivity{}, EncoreInputs{}).isEmpty());
    DailyActivity closed = onlyVoiceOpen();
    closed.spokenMs = 1500 * 1000;
    EXPECT_TRUE(composeEncore(closed, everythingOfferable()).isEmpty());
}

TEST(EncoreRounds, RangeFirstThenTheOtherRings) {
    DailyActivity day;
    day.tiersPractised = {ExerciseTier::passage};
    day.focusSounds = {"θ", "ð"};
    const QList<EncoreRound> rounds = composeEncore(day, everythingOfferable({"x", "ð", "θ"}));
    ASSERT_EQ(rounds.size(), 5);
    EXPECT_EQ(rounds[0].ring, ActivityRingId::range);
    EXPECT_EQ(rounds[1].ring, ActivityRingId::range);
    QSet<ExerciseTier> tiers{ExerciseTier::passage};
    for (int i = 0; i < 2; ++i) tiers.insert(exerciseKindById(*rounds[i].block.exerciseKindId)->tier);
    EXPECT_EQ(tiers.size(), 3);
    // Aim rounds only for error sounds that are focus sounds, one target each, in their order.
    EXPECT_EQ(rounds[2].ring, ActivityRingId::aim);
    EXPECT_EQ(rounds[2].block.targetPhonemes, QStringList{"ð"});
    EXPECT_EQ(rounds[2].block.reason, WorkoutBlockReason::errorRepair);
    EXPECT_EQ(rounds[3].ring, ActivityRingId::aim);
    EXPECT_EQ(rounds[3].block.targetPhonemes, QStringList{"θ"});
    EXPECT_EQ(rounds[4].ring, ActivityRingId::voice);
    for (int i = 0; i < rounds.size(); ++i) EXPECT_EQ(rounds[i].block.id, QString("encore-%1").arg(i + 1));
}

TEST(EncoreRounds, VoiceRoundsPreferTheLargestGainAndNeverAKindMoreThanThreeTimes) {
    const QList<EncoreRound> rounds = composeEncore(onlyVoiceOpen(), everythingOfferable());
    ASSERT_EQ(rounds.size(), 5);
    // One item of 5 minutes: 105 s, tied with "speak.free", which comes later in the table.
    EXPECT_EQ(rounds[0].block.exerciseKindId, QString("read.passage"));
    EXPECT_EQ(rounds[0].block.kind, WorkoutBlockKind::reading);
    EXPECT_EQ(rounds[0].block.reason, WorkoutBlockReason::transferCheck);
    QHash<QString, int> uses;
    for (const EncoreRound& r : rounds) {
        EXPECT_EQ(r.ring, ActivityRingId::voice);
        const auto kind = exerciseKindById(*r.block.exerciseKindId);
        ASSERT_TRUE(kind);
        EXPECT_EQ(kind->evidence, ExerciseEvidence::production);  // listening never serves voice
        EXPECT_LE(++uses[kind->id], 3);
    }
    EXPECT_EQ(rounds[3].block.exerciseKindId, QString("speak.free"));
}

TEST(EncoreRounds, OnlyPerceptionOfferableExhaustsTheVoiceRing) {
    EncoreInputs in;
    in.offerableKindIds = {"sound.perception"};
    EXPECT_TRUE(composeEncore(onlyVoiceOpen(), in).isEmpty());
}

TEST(EncoreGroups, ConsecutiveRoundsOfOneKindShareARow) {
    const auto round = [](const char* kind, ActivityRingId ring) {
        EncoreRound r;
        r.block.id = kind;
        r.block.exerciseKindId = QString(kind);
        r.ring = ring;
        return r;
    };
    const QList<EncoreGroup> groups = groupEncore(
        {round("read.passage", ActivityRingId::voice), round("read.passage", ActivityRingId::range),
         round("read.passage", ActivityRingId::voice), round("speak.free", ActivityRingId::voice),
         round("read.passage", ActivityRingId::voice)});
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].count, 3);
    EXPECT_EQ(groups[0].ring, ActivityRingId::voice);  // the first round's
    EXPECT_EQ(groups[1].count, 1);
    EXPECT_EQ(groups[2].count, 1);
}

}  // namespace
}  // namespace tarvello::app
