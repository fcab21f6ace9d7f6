#include "services/rewards/session_reward.hpp"

#include <algorithm>
#include <cmath>

#include "engine/dao/reward_dao.hpp"

namespace tarvello::app {
namespace {

int sessionBaseXp(ExerciseTier tier) {
    switch (tier) {
        case ExerciseTier::sound:
        case ExerciseTier::syllable:
            return 10;
        case ExerciseTier::word:
            return 15;
        case ExerciseTier::phrase:
            return 20;
        case ExerciseTier::passage:
            return 25;
    }
    return 10;
}

}  // namespace

SessionReward computeSessionReward(const SessionRewardInput& input) {
    if (input.scoredItems == 0 || input.creditedItems == 0) return {};
    const double streakFactor =
        input.streakDays <= 0 ? 0.0 : std::clamp(static_cast<double>(input.streakDays) / 30.0, 0.0, 1.0);
    const double accuracy = static_cast<double>(input.passedItems) / static_cast<double>(input.scoredItems);
    SessionReward reward;
    reward.multiplier = 1.0 + 0.5 * accuracy + 0.5 * streakFactor;
    // std::llround rounds halves away from zero: 15 × 1.5 = 22.5 earns 23.
    reward.lines.push_back(
        {kPathXpAsset, std::llround(sessionBaseXp(input.tier) * reward.multiplier), "session_completed"});
    if (input.firstSessionToday) reward.lines.push_back({kPathXpAsset, 10, "first_session_today"});
    if (input.dailyGoalReached) {
        reward.lines.push_back({kPathXpAsset, 20, "daily_goal_reached"});
        reward.lines.push_back({kCrystalAsset, 1, "daily_goal_reached"});
    }
    return reward;
}

std::optional<PracticeMilestone> dailyGoalMilestone(const std::vector<SessionRewardLine>& lines) {
    const bool reached = std::any_of(lines.begin(), lines.end(), [](const SessionRewardLine& line) {
        return line.reason == "daily_goal_reached";
    });
    return reached ? std::optional<PracticeMilestone>(PracticeMilestone{}) : std::nullopt;
}

}  // namespace tarvello::app
