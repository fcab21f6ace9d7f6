#pragma once

// Everything the home screen shows, gathered in one call.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/dao/captures_dao.hpp"
#include "engine/dao/error_aggregates.hpp"
#include "engine/dao/practice_activity.hpp"

namespace tarvello::app {

// Whether a board reads its 84 days of takes (each take, without its analysis) or only the
// quarter-hour slots it counts its days, streak and clarity from.
enum class HomeDashboardTakes { included, leftOut };

struct HomeDashboard {
    std::vector<PhonemeAggregate> topSounds;         // at most 3, highest count first
    std::vector<WordAggregate> topWords;             // at most 3
    std::vector<GrammarPattern> grammarPatterns;     // at most 3
    std::vector<Capture> recentCaptures;             // at most 3, newest first
    int streak = 0;                                  // the practice streak, else the take streak
    std::optional<double> avgScore;                  // the weekly average, none without a scored take
    std::vector<CaptureDay> capturesByDay;           // 84 local days, takes without their analysis;
                                                     // none when the takes are left out
    std::vector<PracticeActivityDay> activityByDay;  // 84 local days
    // The same 84 local days as quarter-hour slots of takes, newest first: their counts and scores
    // answer what needs no single take (a growth card's weekly clarity).
    std::vector<CaptureSlotsRow> takeSlots;
    std::set<std::string> protectedDays;  // local "YYYY-MM-DD"
    bool operator==(const HomeDashboard&) const = default;
};

}  // namespace tarvello::app
