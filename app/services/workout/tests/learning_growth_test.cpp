// The weekly clarity estimate over twelve weeks of scored takes and the path's rewards.

#include <gtest/gtest.h>

#include "services/workout/learning_growth.hpp"

namespace tarvello::app {
namespace {

// Checks how scored takes become a twelve-week clarity estimate and how a path's steps become
// points and crystals. Takes are built by age against one fixed moment, which is also handed to
// the derivation as now, so the week borders don't move with the day the tests run. Both
// derivations work on values built in memory, with no database. The path tests go from rows of
// done flags to a summary and then lay ledger balances over it.
const QDateTime kGrowthNow = QDateTime::fromString("2026-06-30T12:00:00Z", Qt::ISODate);

// The age becomes whole seconds before now, so 83.9 days is 7,248,960 s, and a negative age gives
// a take in the future.
Capture takeAged(double days, std::optional<std::int64_t> score) {
    Capture c;
    c.startedAt = kGrowthNow.addSecs(static_cast<qint64>(-days * 86400));
    c.score = score;
    return c;
}

// The day map stays empty so that the takes count through the recent list; with days in the map
// that list would be ignored.
ClarityEstimate estimate(const std::vector<Capture>& takes, std::optional<double> override = std::nullopt) {
    return deriveClarityEstimate(override, {}, takes, kGrowthNow);
}

// Age in days is divided by seven and cut down: 83 and 83.9 both give 11, while 84 gives 12 and
// falls outside. Weeks run from oldest to newest, so an age of w weeks sits at index 11 - w.
TEST(ClarityEstimate, BucketsTakesByWholeWeeksOfAge) {
    const ClarityEstimate e = estimate({takeAged(84, 90), takeAged(83.9, 40), takeAged(83, 50),
                                        takeAged(-2, 70), takeAged(1, 71), takeAged(3, std::nullopt)});
    EXPECT_EQ(e.weeks[0].clarity, 45);  // 83 days: the oldest week; 84 days: skipped
    EXPECT_EQ(e.current, 71);           // a future take counts now; 70.5 rounds up
    EXPECT_EQ(e.currentSamples, 2);
    EXPECT_EQ(e.totalSamples, 4);  // unscored takes are no samples
    EXPECT_EQ(e.weeks[11].clarity, e.current);
    for (int i = 1; i < 11; ++i) EXPECT_EQ(e.weeks[i].clarity, std::nullopt) << i;
    EXPECT_EQ(e.baselineDelta, 71 - 45);
    EXPECT_EQ(e.baselineWeeksAgo, 11);
    EXPECT_EQ(e.weekDelta, std::nullopt);  // last week has no takes
}

TEST(ClarityEstimate, DeltasNeedTwoScoresOnBothSides) {
    struct Case {
        const char* name;
        std::vector<Capture> takes;
        std::optional<int> weekDelta, baselineDelta;
        int baselineWeeksAgo;
    };
    // In the last case the takes of 30 and 31 days share week 4 with a mean of 51, so the baseline
    // delta is 30. The take of 60 days is older, in week 8, but alone there, so it is passed over.
    const Case cases[] = {
        {"one take this week",
         {takeAged(1, 80), takeAged(8, 60), takeAged(9, 62)},
         std::nullopt,
         std::nullopt,
         0},
        {"two on each side",
         {takeAged(1, 80), takeAged(2, 82), takeAged(8, 60), takeAged(9, 62)},
         81 - 61,
         81 - 61,
         1},
        {"the oldest week with two scores is the baseline",
         {takeAged(1, 80), takeAged(2, 82), takeAged(8, 60), takeAged(9, 62), takeAged(30, 50),
          takeAged(31, 52), takeAged(60, 10)},
         81 - 61,
         81 - 51,
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ClarityEstimate e = estimate(c.takes);
        EXPECT_EQ(e.weekDelta, c.weekDelta);
        EXPECT_EQ(e.baselineDelta, c.baselineDelta);
        EXPECT_EQ(e.baselineWeeksAgo, c.baselineWeeksAgo);
    }
}

TEST(ClarityEstimate, OverrideAndLatest) {
    // Without a take this week the override is ignored and latest is the newest older week.
    const ClarityEstimate old = estimate({takeAged(16, 64), takeAged(40, 30)}, 99.0);
    EXPECT_EQ(old.current, std::nullopt);
    EXPECT_EQ(old.latest, 64);
    EXPECT_EQ(old.latestWeeksAgo, 2);
    EXPECT_EQ(old.weeks[9].clarity, 64);

    // The override takes the place of the week's mean of 50, then is rounded and capped at 100.
    EXPECT_EQ(estimate({takeAged(1, 50)}, 77.5).current, 78);
    EXPECT_EQ(estimate({takeAged(1, 50)}, 140.0).current, 100);
    EXPECT_EQ(estimate({takeAged(1, 50)}, 77.5).latest, 78);
    // Each score is clamped before the mean: 100 and 0 give 50. Clamping only the raw mean of
    // 122.5 would give 100.
    EXPECT_EQ(estimate({takeAged(1, 250), takeAged(2, -5)}).current, 50);  // scores clamp to 0..100

    const ClarityEstimate none = estimate({});
    EXPECT_EQ(none.latest, std::nullopt);
    EXPECT_EQ(none.latestWeeksAgo, 0);
    EXPECT_EQ(none.totalSamples, 0);
}

TEST(ClarityEstimate, TakesByDayReplaceTheRecentTakes) {
    const std::map<std::string, std::vector<Capture>> byDay{{"2026-06-29", {takeAged(1, 40)}},
                                                            {"2026-06-28", {takeAged(2, 42)}}};
    // Were the recent take of 99 mixed in, the mean would be 60 over three samples.
    const ClarityEstimate e = deriveClarityEstimate(std::nullopt, byDay, {takeAged(1, 99)}, kGrowthNow);
    EXPECT_EQ(e.current, 41);
    EXPECT_EQ(e.currentSamples, 2);
}

CurriculumPath pathOf(const QList<QList<bool>>& units) {
    CurriculumPath p;
    int n = 0;
    for (const QList<bool>& steps : units) {
        CurriculumUnit u;
        u.id = QStringLiteral("u%1").arg(p.units.size());
        for (bool done : steps) {
            CurriculumStep s;
            // The counter runs on across units, so step ids stay unique in the whole path.
            s.id = QStringLiteral("s%1").arg(n++);
            s.state = done ? CurriculumStepState::completed : CurriculumStepState::locked;
            u.steps.append(s);
        }
        p.units.append(u);
    }
    return p;
}

// Six completed steps at 25 give 150 points, and the one finished unit adds 100. A completed step
// counts even behind a locked one, as in the third unit.
TEST(PathRewards, PointsPerStepAndUnit) {
    const PathRewardSummary s =
        derivePathRewards(pathOf({{true, true, true, true}, {true, false}, {false, true, false}}));
    EXPECT_EQ(s.completedSteps, 6);
    EXPECT_EQ(s.completedUnits, 1);
    EXPECT_EQ(s.points, 250);
    EXPECT_EQ(s.crystals, 1);
    EXPECT_EQ(s.totalUnits, 3);
    EXPECT_EQ(s.pointsPerStep, 25);

    EXPECT_EQ(derivePathRewards(pathOf({{}, {true}})).completedUnits, 1);  // the empty unit never counts
    EXPECT_EQ(derivePathRewards(std::nullopt), PathRewardSummary{});

    const PathRewardSummary ledger = s.withLedgerBalances(7, 900);
    EXPECT_EQ(ledger.crystals, 7);
    EXPECT_EQ(ledger.points, 900);
    EXPECT_EQ(ledger.completedSteps, 6);

    // Only what the ledger holds replaces the derived numbers.
    EXPECT_EQ(s.withLedgerBalances(std::map<std::string, std::int64_t>{{"path_xp", 40}}).points, 40);
    EXPECT_EQ(s.withLedgerBalances(std::map<std::string, std::int64_t>{{"path_xp", 40}}).crystals, 1);
    // The shield balance has no place in the summary, and points keep the derived 250 because the
    // map has no entry for them.
    EXPECT_EQ(s.withLedgerBalances(std::map<std::string, std::int64_t>{{"crystal", 3}, {"streak_shield", 2}}),
              s.withLedgerBalances(3, 250));
}

}  // namespace
}  // namespace tarvello::app
