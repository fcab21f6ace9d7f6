#pragma once

// The totals of each workspace that the language-pair menu and the language panel list.

#include <QDateTime>
#include <QTimeZone>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/dao/reward_dao.hpp"

namespace tarvello::app {

class Connection;

struct WorkspaceSummary {
    std::string workspaceId;
    std::string l1Code;
    std::string l2Code;
    std::int64_t captureCount = 0;
    int streakDays = 0;
    std::int64_t recentErrorCount = 0;         // error counts of the last 7 days
    std::optional<double> recentAverageScore;  // scored takes of the last 7 days
    std::int64_t pathXp = 0;
    std::optional<std::string> equippedFrameId;
    bool operator==(const WorkspaceSummary&) const = default;
};

// What a summary needs of one live take.
struct WorkspaceTake {
    std::string workspaceId;
    std::optional<std::string> l1Code;
    std::optional<std::string> l2Code;
    std::optional<std::int64_t> score;
    std::int64_t startedAtMs = 0;
};

// The learner's live takes and errors as the summaries group them, read in one pass each:
// takes of a workspace id that is not blank, newest first; the error sum of each trimmed
// workspace id over the errors created at or after `recentCutoffMs`.
struct WorkspaceTotals {
    std::vector<WorkspaceTake> takes;
    std::map<std::string, std::int64_t> recentErrors;
};
WorkspaceTotals readWorkspaceTotals(Connection& c, std::int64_t recentCutoffMs);

// The reward side of the summaries: path XP per target and each target's path XP lines.
struct WorkspaceRewards {
    std::map<std::string, std::int64_t> pathXpByTarget;  // trimmed, lower-cased target
    std::vector<std::pair<std::string, std::vector<RewardTransactionRow>>> pathXpTransactionsByTarget;
    std::map<std::string, std::string> framesByWorkspace;
    std::map<std::string, std::set<std::string>> protectedByWorkspace;
};

// One summary per workspace with takes, then per workspace with only path XP, most recently
// active first; streaks count local days of `zone`.
std::vector<WorkspaceSummary> buildWorkspaceSummaries(const WorkspaceTotals& totals,
                                                      const WorkspaceRewards& rewards, std::int64_t nowMs,
                                                      const QTimeZone& zone);

}  // namespace tarvello::app
