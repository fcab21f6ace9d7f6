/*
 * Checks how session facts become a debrief: an average or pass rate picks the band, a sitting
 * knows its place in a step, and composeDebrief turns facts into an ordered list of pages. Two
 * tests run tables of cases, and the page tests name only the facts that matter to them, leaving
 * the other fields at their defaults. The page tests look at kinds, order and closing buttons
 * first, then at the figures and seeds carried by single pages.
 */
#include <gtest/gtest.h>

#include "services/rewards/session_debrief.hpp"

namespace tarvello::app {
namespace {

using Kind = DebriefScreenKind;

// Reduces the pages to their kinds, in order, so that a whole sequence can be compared in one
// expectation.
std::vector<Kind> debriefKindsOf(const std::vector<DebriefScreen>& pages) {
    std::vector<Kind> kinds;
    for (const auto& page : pages) kinds.push_back(page.kind);
    return kinds;
}

// When an average is given it decides, not the pass rate: 3 of 5 is 60 percent in both rows, yet
// 65 gives solid and 64 gives rough. Likewise 1 of 5 is rough with an average of 40. The rows on
// either side of a limit pin it down, so moving a limit by one point fails a row.
TEST(DebriefBands, TheAverageOrThePassRateSetsTheBand) {
    const struct {
        std::optional<int> average;
        int passed, scored;
        DebriefBand band;
    } cases[] = {
        {std::nullopt, 5, 5, DebriefBand::flawless},
        {95, 9, 10, DebriefBand::excellent},
        {std::nullopt, 9, 10, DebriefBand::excellent},
        {65, 3, 5, DebriefBand::solid},
        {64, 3, 5, DebriefBand::rough},
        {40, 1, 5, DebriefBand::rough},
        {39, 1, 5, DebriefBand::struggled},
        {std::nullopt, 0, 0, DebriefBand::unscored},
        {std::nullopt, 13, 20, DebriefBand::solid},    // 65 exactly
        {std::nullopt, 1, 8, DebriefBand::struggled},  // 12.5 rounds to 13
    };
    // A failing row prints -1 where it had no average.
    for (const auto& c : cases)
        EXPECT_EQ(debriefBandFor(c.average, c.passed, c.scored), c.band)
            << c.average.value_or(-1) << " " << c.passed << "/" << c.scored;
}

// The first number counts from zero, so {1, 4} is the second of four sittings: two done, two left,
// exactly halfway. {3, 4} is the one that closes the step, and a step with a single sitting has no
// halfway point.
TEST(DebriefSittings, DoneRemainingHalfwayAndClosing) {
    const DebriefSitting second{1, 4}, last{3, 4};
    EXPECT_EQ(second.done(), 2);
    EXPECT_EQ(second.remaining(), 2);
    EXPECT_TRUE(second.isHalfway());
    EXPECT_FALSE(second.closesStep());
    EXPECT_TRUE(last.closesStep());
    EXPECT_FALSE((DebriefSitting{0, 1}).isHalfway());
}

// A streak page needs more than one day, and a sitting takes its place even with a streak of 4.
// Reaching the daily goal ends the debrief on a milestone page instead of the plain close. The
// breakdown appears for the mixed result of 5 out of 10, but not for 5 out of 5 or for a session
// without scores.
TEST(DebriefPages, PagesFollowTheSessionAndTheLastOneCloses) {
    const std::vector<SessionRewardLine> earned{{"path_xp", 23, "session_completed"}};
    const struct {
        const char* what;
        SessionDebriefFacts facts;
        std::vector<Kind> kinds;
        DebriefAction primary, secondary;
    } cases[] = {
        {"flawless, earned, streak page",
         {.credited = 5,
          .passed = 5,
          .scored = 5,
          .rewardLines = earned,
          .streakDays = 2,
          .firstSessionToday = true,
          .counted = true},
         {Kind::verdict, Kind::reward, Kind::streak, Kind::close},
         DebriefAction::done,
         DebriefAction::review},
        {"nothing earned, streak of one",
         {.credited = 5,
          .passed = 5,
          .scored = 5,
          .streakDays = 1,
          .firstSessionToday = true,
          .counted = true},
         {Kind::verdict, Kind::close},
         DebriefAction::done,
         DebriefAction::review},
        {"mixed and rough, a sitting in place of the streak, the goal reached",
         {.credited = 10,
          .passed = 5,
          .scored = 10,
          .close = 2,
          .averageScore = 50,
          .rewardLines = earned,
          .streakDays = 4,
          .firstSessionToday = true,
          .dailyGoalReached = true,
          .todayMinutes = 12,
          .dailyTargetMinutes = 10,
          .sitting = DebriefSitting{1, 4},
          .canTryAgain = true,
          .counted = true},
         {Kind::verdict, Kind::breakdown, Kind::reward, Kind::sitting, Kind::milestone},
         DebriefAction::tryAgain,
         DebriefAction::done},
        {"unscored",
         {.credited = 4, .counted = true},
         {Kind::verdict, Kind::close},
         DebriefAction::checkMic,
         DebriefAction::done},
        {"nothing counted",
         {.canTryAgain = true},
         {Kind::verdict, Kind::close},
         DebriefAction::tryAgain,
         DebriefAction::done},
    };
    for (const auto& c : cases) {
        const auto pages = composeDebrief(c.facts);
        EXPECT_EQ(debriefKindsOf(pages), c.kinds) << c.what;
        // Stops the test before back() is called on an empty vector, which would be undefined.
        ASSERT_FALSE(pages.empty());
        EXPECT_EQ(pages.back().primaryAction, c.primary) << c.what;
        EXPECT_EQ(pages.back().secondaryAction, c.secondary) << c.what;
        // Only the last page may offer a primary action; the ones before it must leave it unset.
        for (std::size_t i = 0; i + 1 < pages.size(); ++i) EXPECT_FALSE(pages[i].primaryAction) << c.what;
    }
}

TEST(DebriefPages, TheFiguresOfEachPage) {
    const auto flawless = composeDebrief({.credited = 5,
                                          .passed = 5,
                                          .scored = 5,
                                          .bestScore = 98,
                                          .bestTarget = std::string("rue"),
                                          .spokenSeconds = 40});
    EXPECT_EQ(flawless.front().band, DebriefBand::flawless);
    EXPECT_EQ(flawless.front().stats,
              (std::vector<DebriefStat>{{DebriefStatKind::accuracy, 5, 5},
                                        {DebriefStatKind::bestItem, 98, std::nullopt, std::string("rue")},
                                        {DebriefStatKind::spokenTime, 40}}));
    // With nothing scored there is no accuracy to show, so the credited count stands in as
    // attempts.
    const auto unscored = composeDebrief({.credited = 4});
    EXPECT_EQ(unscored.front().stats, (std::vector<DebriefStat>{{DebriefStatKind::attempts, 4}}));
    // Mixed: the verdict keeps only the accuracy; the breakdown shows the rest.
    const auto mixed = composeDebrief({.credited = 6, .passed = 3, .scored = 6, .seed = (1 << 30) - 1});
    EXPECT_EQ(mixed.front().stats, (std::vector<DebriefStat>{{DebriefStatKind::accuracy, 3, 6}}));
    EXPECT_EQ(mixed[1].kind, Kind::breakdown);
    // The start seed is 2^30 - 1; adding 31 gives 2^30 + 30, and keeping the low 30 bits leaves
    // 30.
    EXPECT_EQ(mixed[1].seed, 30) << "seeds wrap at 30 bits";
    EXPECT_EQ(mixed.front().seed, (1 << 30) - 1);
    // A negative seed loses its sign, and even a session with no other facts yields a first page
    // to carry it.
    EXPECT_EQ(composeDebrief({.seed = -5}).front().seed, 5);
}

}  // namespace
}  // namespace tarvello::app
