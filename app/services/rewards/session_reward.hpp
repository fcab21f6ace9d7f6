#pragma once
// What a finished practice session earns: experience points by the exercise tier, scaled for
// accuracy and a live streak, a bonus for the day's first session, and XP plus one crystal for
// the session that reaches the daily goal. Pure; the recorder gathers the inputs.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services/exercises/exercise_kind.hpp"

namespace tarvello::app {

struct SessionRewardLine {
    std::string asset;  // "path_xp" or "crystal"
    std::int64_t amount = 0;
    std::string reason;
    bool operator==(const SessionRewardLine&) const = default;
};

struct SessionReward {
    std::vector<SessionRewardLine> lines;
    double multiplier = 1.0;
    bool empty() const { return lines.empty(); }
    bool operator==(const SessionReward&) const = default;
};

struct SessionRewardInput {
    ExerciseTier tier = ExerciseTier::sound;
    int creditedItems = 0;
    int passedItems = 0;
    int scoredItems = 0;
    bool firstSessionToday = false;
    int streakDays = 0;
    bool dailyGoalReached = false;  // this session is the one that reached today's goal
};

// Empty (no lines, multiplier 1) when nothing was credited or scored.
SessionReward computeSessionReward(const SessionRewardInput& input);

// The daily goal was reached in this session.
struct PracticeMilestone {
    bool operator==(const PracticeMilestone&) const = default;
};
// A milestone when a line has reason "daily_goal_reached".
std::optional<PracticeMilestone> dailyGoalMilestone(const std::vector<SessionRewardLine>& lines);

}  // namespace tarvello::app
