#pragma once
// The plan of the pages shown after a practice session: a verdict, a breakdown of mixed
// results, what was earned, the streak or the sitting through a multi-sitting step, and the
// closing page with its actions. Pure; the debrief flow words and draws each page.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services/rewards/session_reward.hpp"

namespace tarvello::app {

enum class DebriefBand { flawless, excellent, solid, rough, struggled, unscored };
enum class DebriefStatKind {
    attempts,
    accuracy,
    averageScore,
    bestItem,
    spokenTime,
    streak,
    sittings,
    minutesToday
};
enum class DebriefScreenKind { verdict, breakdown, reward, streak, sitting, milestone, close };
// The debrief's closing actions.
enum class DebriefAction { tryAgain, done, review, checkMic };

struct DebriefStat {
    DebriefStatKind kind = DebriefStatKind::attempts;
    int value = 0;
    std::optional<int> total{};          // value out of total
    std::optional<std::string> label{};  // the item of a best-item stat
    bool operator==(const DebriefStat&) const = default;
};

struct DebriefScreen {
    DebriefScreenKind kind = DebriefScreenKind::verdict;
    DebriefBand band = DebriefBand::unscored;  // the session's, on every page
    std::int64_t seed = 0;                     // 0 … 2^30 − 1, picks wording variants
    std::vector<DebriefStat> stats{};
    std::optional<DebriefAction> primaryAction{}, secondaryAction{};  // the last page only
    bool operator==(const DebriefScreen&) const = default;
};

// This sitting's place within its step.
struct DebriefSitting {
    int index = 0;  // 0-based
    int count = 1;
    int done() const;
    int remaining() const;
    bool isHalfway() const;
    bool closesStep() const;
};

struct SessionDebriefFacts {
    int credited = 0;
    int passed = 0;
    int scored = 0;
    int close = 0;  // narrowly missed
    std::optional<int> averageScore{};
    std::optional<int> bestScore{};
    std::optional<std::string> bestTarget{};
    int spokenSeconds = 0;
    std::vector<SessionRewardLine> rewardLines{};  // granted by this session
    double multiplier = 1.0;
    int streakDays = 0;
    bool firstSessionToday = false;
    bool dailyGoalReached = false;
    int todayMinutes = 0;
    int dailyTargetMinutes = 0;
    std::optional<DebriefSitting> sitting{};
    bool canTryAgain = false;
    bool counted = false;  // something was credited toward the step
    std::int64_t seed = 0;
};

DebriefBand debriefBandFor(std::optional<int> averageScore, int passed, int scored);
std::vector<DebriefScreen> composeDebrief(const SessionDebriefFacts& facts);

}  // namespace tarvello::app
