// The stability ladder of a skill: trusted successes over sessions and contexts, the strong
// delayed success, demotion after two misses in a row, refresh due after two weeks, and what
// untrusted evidence does.

#include <gtest/gtest.h>

#include "services/workout/skill_stability.hpp"

namespace tarvello::app {
namespace {

using C = MeasurementConfidence;
using St = SkillStabilityState;

// All evidence times are offsets from this fixed UTC instant, so the expected states never depend
// on the clock of the machine.
const QDateTime kSkillStart = QDateTime::fromString("2026-03-02T08:00:00Z", Qt::ISODate);

// One piece `hours` after the start.
SkillEvidence piece(double hours, bool success, const char* session, const char* context,
                    C confidence = C::usable) {
    // Hours become whole seconds, so 19.99 hours ends about 36 seconds short of the 72000 that
    // make 20 hours. Context comes before session here, the reverse of the parameter order; both
    // are text, so a swap would compile unnoticed. The last value is the delayed-check flag, which
    // this helper leaves off, so the flagged case below builds its piece by hand.
    return {
        kSkillStart.addSecs(static_cast<qint64>(hours * 3600)), confidence, success, context, session, false};
}

// Each row sits next to a rung and misses it by one condition. Two trusted successes give forming;
// three over two sessions and two contexts give reliable. Stable also needs a third context and a
// high-confidence success at least 20 hours after the first one, or one flagged as a delayed
// check.
TEST(SkillStability, ClimbsTheLadder) {
    struct Case {
        const char* name;
        QList<SkillEvidence> evidence;
        St expected;
    };
    const Case cases[] = {
        {"nothing", {}, St::unobserved},
        {"one success", {piece(0, true, "d1", "reading")}, St::introduced},
        {"two successes", {piece(0, true, "d1", "reading"), piece(1, true, "d1", "reading")}, St::forming},
        {"three on one session",
         {piece(0, true, "d1", "reading"), piece(1, true, "d1", "path:passage"),
          piece(2, true, "d1", "freeSpeech")},
         St::forming},
        {"three on one context",
         {piece(0, true, "d1", "reading"), piece(30, true, "d2", "reading"),
          piece(60, true, "d3", "reading")},
         St::forming},
        {"two sessions and two contexts",
         {piece(0, true, "d1", "reading"), piece(1, true, "d1", "reading"),
          piece(30, true, "d2", "freeSpeech")},
         St::reliable},
        // High and a day later, but only two contexts.
        {"no third context",
         {piece(0, true, "d1", "reading"), piece(1, true, "d1", "reading"),
          piece(30, true, "d2", "freeSpeech", C::high)},
         St::reliable},
        {"a third context without a high success",
         {piece(0, true, "d1", "reading"), piece(1, true, "d1", "freeSpeech"),
          piece(30, true, "d2", "path:passage")},
         St::reliable},
        {"the high success under 20 hours after the first",
         {piece(0, true, "d1", "reading"), piece(1, true, "d2", "freeSpeech"),
          piece(19.99, true, "d2", "path:passage", C::high)},
         St::reliable},
        {"stable",
         {piece(0, true, "d1", "reading"), piece(1, true, "d1", "freeSpeech"),
          piece(20, true, "d2", "path:passage", C::high)},
         St::stable},
        // The order of the list does not matter; time does.
        {"stable out of order",
         {piece(20, true, "d2", "path:passage", C::high), piece(1, true, "d1", "freeSpeech"),
          piece(0, true, "d1", "reading")},
         St::stable},
        {"a flagged delayed check counts however soon",
         {piece(0, true, "d1", "reading"), piece(1, true, "d2", "freeSpeech"),
          SkillEvidence{kSkillStart.addSecs(7200), C::high, true, "path:passage", "d2", true}},
         St::stable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "Now" is hour 24, yet several cases hold pieces at hours 30 and 60 that must still
        // count: evidence later than this argument is not cut off when the state is derived.
        EXPECT_EQ(deriveSkillSnapshot(c.evidence, kSkillStart.addDays(1)).state, c.expected);
    }
}

// A run of two misses costs one rung and then starts counting again from zero. Four misses
// therefore take reliable to forming to introduced with 0 left over, while three stop at forming
// with 1 left over. A success in between clears the run.
TEST(SkillStability, TwoMissesInARowDemoteOnce) {
    // Three successes over two sessions and two contexts: exactly enough for reliable, so the
    // first completed run of misses is visible as a drop to forming.
    const QList<SkillEvidence> reliable{piece(0, true, "d1", "reading"), piece(1, true, "d1", "reading"),
                                        piece(30, true, "d2", "freeSpeech")};
    struct Case {
        const char* name;
        QList<bool> after;
        St expected;
        int misses;
    };
    const Case cases[] = {
        {"two misses", {false, false}, St::forming, 0},
        {"one miss", {false}, St::reliable, 1},
        {"miss, success, miss", {false, true, false}, St::reliable, 1},
        {"four misses", {false, false, false, false}, St::introduced, 0},
        {"three misses", {false, false, false}, St::forming, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<SkillEvidence> all = reliable;
        // The added pieces start at hour 40, after the last success at hour 30, and are one hour
        // apart. Evidence is ordered by time, so equal or earlier hours would change which misses
        // are adjacent.
        for (int i = 0; i < c.after.size(); ++i) all.append(piece(40 + i, c.after[i], "d3", "reading"));
        const SkillStabilitySnapshot s = deriveSkillSnapshot(all, kSkillStart.addDays(2));
        EXPECT_EQ(s.state, c.expected);
        EXPECT_EQ(s.consecutiveMisses, c.misses);
    }
}

// A low-confidence success lifts the skill out of unobserved but adds no trusted session and sets
// no trusted time, so nothing above introduced can be built on it.
TEST(SkillStability, UntrustedEvidenceOnlyIntroduces) {
    const QList<SkillEvidence> weak{piece(0, true, "d1", "reading", C::low)};
    const SkillStabilitySnapshot s = deriveSkillSnapshot(weak, kSkillStart);
    EXPECT_EQ(s.state, St::introduced);
    EXPECT_EQ(s.trustedSessions, 0);
    EXPECT_EQ(s.lastTrustedAt, std::nullopt);

    // Untrusted misses between trusted ones never reach the walk.
    const QList<SkillEvidence> mixed{
        piece(0, true, "d1", "reading"), piece(1, false, "d1", "reading", C::low),
        piece(2, false, "d1", "reading", C::unavailable), piece(3, true, "d1", "reading")};
    // Only the successes at hours 0 and 3 remain, which makes two and so forming. If the low and
    // unavailable misses were walked, they would be two in a row and cost a rung.
    EXPECT_EQ(deriveSkillSnapshot(mixed, kSkillStart).state, St::forming);
    EXPECT_EQ(deriveSkillSnapshot(mixed, kSkillStart).consecutiveMisses, 0);
}

// The limit is inclusive: exactly 14 days is due, one hour less is not. A skill that is only
// introduced is not due even after 40 days.
TEST(SkillStability, RefreshIsDueTwoWeeksAfterTheLastSuccess) {
    const QList<SkillEvidence> forming{piece(0, true, "d1", "reading"), piece(1, true, "d1", "reading")};
    // Must match the time of the last piece in `forming`, at hour 1, because the two weeks run
    // from the latest success and not from the first.
    const QDateTime last = kSkillStart.addSecs(3600);
    struct Case {
        const char* name;
        QList<SkillEvidence> evidence;
        QDateTime now;
        bool due;
    };
    const Case cases[] = {
        {"forming at 14 days", forming, last.addDays(14), true},
        {"forming at 13 days 23 hours", forming, last.addDays(13).addSecs(23 * 3600), false},
        {"introduced never", {piece(0, true, "d1", "reading")}, kSkillStart.addDays(40), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(deriveSkillSnapshot(c.evidence, c.now).refreshDue, c.due);
    }
}

TEST(SkillStability, ApplyingEvidenceReportsPromotionDemotionAndRecovery) {
    const QList<SkillEvidence> forming{piece(0, true, "d1", "reading"), piece(1, true, "d1", "reading")};
    // Day 20 is hour 480, the hour of the new pieces below, and lies 19 days and 23 hours after
    // the last success, so the refresh is due.
    const QDateTime later = kSkillStart.addDays(20);
    const SkillStabilitySnapshot due = deriveSkillSnapshot(forming, later);
    ASSERT_TRUE(due.refreshDue);

    // The snapshot from before the new evidence is passed in as well, since recovery, promotion
    // and demotion describe a change. A success while the refresh was due counts as recovery even
    // though the state stays the same.
    const auto recovered = applySkillEvidence({piece(480, true, "d21", "reading")}, forming, later, due);
    EXPECT_TRUE(recovered.recovered);
    EXPECT_FALSE(recovered.promoted);  // one session key more, one context: still forming
    EXPECT_EQ(recovered.snapshot.state, St::forming);

    // The same success in another context completes the step: three successes, two sessions (d1,
    // d21), two contexts.
    const auto promoted = applySkillEvidence({piece(480, true, "d21", "freeSpeech")}, forming, later, due);
    EXPECT_TRUE(promoted.promoted);
    EXPECT_EQ(promoted.snapshot.state, St::reliable);

    // One miss neither satisfies the due refresh nor completes a run of two, so no change is
    // reported.
    const auto missed = applySkillEvidence({piece(480, false, "d21", "reading")}, forming, later, due);
    EXPECT_FALSE(missed.recovered);
    EXPECT_FALSE(missed.demoted);

    // The run spans both lists: the first miss is in the history at hour 2, the second arrives as
    // new evidence at hour 3. Together they take forming down to introduced.
    const QList<SkillEvidence> oneMiss = forming + QList{piece(2, false, "d1", "reading")};
    const auto demoted = applySkillEvidence({piece(3, false, "d1", "reading")}, oneMiss, kSkillStart,
                                            deriveSkillSnapshot(oneMiss, kSkillStart));
    EXPECT_TRUE(demoted.demoted);
    EXPECT_EQ(demoted.snapshot.state, St::introduced);
}

// Parsing is exact, including case. An unknown name falls back to the lowest value, unavailable or
// unobserved, so bad stored text can never raise a skill.
TEST(SkillStability, WireNames) {
    EXPECT_EQ(measurementConfidenceFromWire("high"), C::high);
    EXPECT_EQ(measurementConfidenceFromWire("HIGH"), C::unavailable);
    EXPECT_EQ(skillStabilityStateFromWire("reliable"), St::reliable);
    EXPECT_EQ(skillStabilityStateFromWire("solid"), St::unobserved);
    EXPECT_STREQ(skillStabilityStateWire(St::stable), "stable");
}

}  // namespace
}  // namespace tarvello::app
