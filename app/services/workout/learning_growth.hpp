#pragma once
// The dashboard's learning growth: how clear the learner's speech is now against earlier weeks
// (a weekly estimate over the last twelve weeks of scored takes) and how far along the path they
// are (points and crystals per completed step and unit). Pure; both run on every redraw.

#include <QDateTime>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/dao/captures_dao.hpp"
#include "engine/takes/take_records.hpp"
#include "services/curriculum/curriculum_path.hpp"

namespace tarvello::app {

struct ClarityWeek {
    std::optional<int> clarity;  // none for a week without scored takes
    bool operator==(const ClarityWeek&) const = default;
};

struct ClarityEstimate {
    static constexpr int kWeeks = 12;
    std::optional<int> current;
    int currentSamples = 0;  // scored takes of the last 7 days
    std::optional<int> weekDelta;
    std::array<ClarityWeek, kWeeks> weeks{};  // oldest first; the last is the current week
    std::optional<int> baselineDelta;
    int baselineWeeksAgo = 0;
    std::optional<int> latest;
    int latestWeeksAgo = 0;
    int totalSamples = 0;
    bool operator==(const ClarityEstimate&) const = default;
};

// The takes are the lists of `takesByDay` together, or `recentTakes` when that map is empty.
ClarityEstimate deriveClarityEstimate(std::optional<double> currentOverride,
                                      const std::map<std::string, std::vector<Capture>>& takesByDay,
                                      const std::vector<Capture>& recentTakes, const QDateTime& now);
// The same from the quarter-hour slots of the takes (any order): each slot's scored takes count in
// the week of its newest take, so a read of the slots stands for a read of every take.
ClarityEstimate deriveClarityEstimate(std::optional<double> currentOverride,
                                      const std::vector<CaptureSlotsRow>& takeSlots, const QDateTime& now);

struct PathRewardSummary {
    static constexpr int kPointsPerStep = 25;
    static constexpr int kPointsPerUnit = 100;
    int points = 0;
    int crystals = 0;
    int completedSteps = 0;
    int completedUnits = 0;
    int totalUnits = 0;
    int pointsPerStep = kPointsPerStep;
    bool operator==(const PathRewardSummary&) const = default;

    // The same counts with the ledger's "crystal" and "path_xp" balances in place of the derived.
    PathRewardSummary withLedgerBalances(int crystalBalance, int pointBalance) const;
    // From the ledger's balances by asset (RewardService::balances): each of "crystal" and
    // "path_xp" that the ledger holds replaces the derived number.
    PathRewardSummary withLedgerBalances(const std::map<std::string, std::int64_t>& balances) const;
};

PathRewardSummary derivePathRewards(const std::optional<CurriculumPath>& path);

}  // namespace tarvello::app
