/*
 * Checks the XP a session earns and the bonus lines that follow it. The expected values come from
 * a base per tier times a multiplier, which starts at 1 and gains up to 0.5 for accuracy and up to
 * 0.5 for the streak. Lines are compared as whole vectors, so their order and reason strings are
 * part of what is fixed.
 */
#include <gtest/gtest.h>

#include "services/rewards/session_reward.hpp"

namespace tarvello::app {
namespace {

// The passage row works out as 1 + 0.5 * 5/10 + 0.5 * 30/30 = 1.75, and a base of 25 gives 43.75,
// rounded to 44. The streak of -3 counts as 0, so the phrase row gets its 1.25 from accuracy
// alone. The number of credited items does not scale the XP.
TEST(SessionRewardPolicy, TierAccuracyAndStreakSetTheSessionXp) {
    const struct {
        ExerciseTier tier;
        int credited, passed, scored, streak;
        double multiplier;
        std::int64_t xp;
    } cases[] = {
        {ExerciseTier::word, 8, 8, 8, 0, 1.5, 23},         // 22.5 rounds away from zero
        {ExerciseTier::passage, 10, 5, 10, 45, 1.75, 44},  // streak beyond 30 counts as 30
        {ExerciseTier::sound, 4, 0, 4, 15, 1.25, 13},      // 12.5
        {ExerciseTier::syllable, 4, 0, 4, 30, 1.5, 15},   {ExerciseTier::phrase, 2, 1, 2, -3, 1.25, 25},
    };
    for (const auto& c : cases) {
        const SessionReward reward = computeSessionReward({.tier = c.tier,
                                                           .creditedItems = c.credited,
                                                           .passedItems = c.passed,
                                                           .scoredItems = c.scored,
                                                           .streakDays = c.streak});
        EXPECT_DOUBLE_EQ(reward.multiplier, c.multiplier) << c.xp;
        EXPECT_EQ(reward.lines, (std::vector<SessionRewardLine>{{"path_xp", c.xp, "session_completed"}}));
    }
}

TEST(SessionRewardPolicy, NothingScoredEarnsNothingAndBonusesFollowInOrder) {
    // Either count being zero is enough to earn nothing, and both bonus flags are set to show that
    // they are withheld too.
    for (const auto& [credited, scored] : {std::pair{6, 0}, std::pair{0, 6}})
        EXPECT_EQ(computeSessionReward({.creditedItems = credited,
                                        .passedItems = 0,
                                        .scoredItems = scored,
                                        .firstSessionToday = true,
                                        .dailyGoalReached = true}),
                  SessionReward{});
    const SessionReward full = computeSessionReward({.tier = ExerciseTier::word,
                                                     .creditedItems = 4,
                                                     .passedItems = 2,
                                                     .scoredItems = 4,
                                                     .firstSessionToday = true,
                                                     .dailyGoalReached = true});
    // The word base of 15 times 1.25 is 18.75, hence 19. The bonuses are flat amounts that the
    // multiplier leaves alone.
    EXPECT_EQ(full.lines, (std::vector<SessionRewardLine>{{"path_xp", 19, "session_completed"},
                                                          {"path_xp", 10, "first_session_today"},
                                                          {"path_xp", 20, "daily_goal_reached"},
                                                          {"crystal", 1, "daily_goal_reached"}}));
    EXPECT_TRUE(dailyGoalMilestone(full.lines));
    // The first two lines lack the daily goal reason, so XP alone does not make a milestone.
    EXPECT_FALSE(dailyGoalMilestone({full.lines[0], full.lines[1]}));
}

}  // namespace
}  // namespace tarvello::app
