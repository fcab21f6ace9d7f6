#pragma once
// Stored rows of the daily workout plans and their status texts.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/db/rows.hpp"

namespace tarvello::app {

// The status of a daily workout plan, stored as "ready", "in_progress", "completed", "abandoned".
enum class WorkoutPlanStatus { ready, inProgress, completed, abandoned };
const char* storedText(WorkoutPlanStatus status);
WorkoutPlanStatus workoutPlanStatusFromStored(const std::string& text);  // unknown text: ready

struct WorkoutPlanRow {
    std::int64_t id = 0;
    std::string day;
    std::optional<std::string> workspaceId;
    std::string l2Code;
    WorkoutPlanStatus status = WorkoutPlanStatus::ready;
    std::string planJson;
    std::vector<std::string> doneBlockIds;
    std::int64_t activeSeconds = 0;
    bool operator==(const WorkoutPlanRow&) const = default;
};

WorkoutPlanRow toWorkoutPlanRow(const WorkoutPlansRow& row);

}  // namespace tarvello::app
