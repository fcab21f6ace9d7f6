/*
 * Turns a stored workout plan into its typed form: the status text becomes an enum value, the JSON
 * list of done blocks a vector, and the other fields are carried over.
 */
#include "engine/db/workout_rows.hpp"

#include "engine/db/db_row_types.hpp"

namespace tarvello::app {

const char* storedText(WorkoutPlanStatus status) {
    switch (status) {
        case WorkoutPlanStatus::inProgress:
            return "in_progress";
        case WorkoutPlanStatus::completed:
            return "completed";
        case WorkoutPlanStatus::abandoned:
            return "abandoned";
        case WorkoutPlanStatus::ready:
            break;
    }
    return "ready";
}

WorkoutPlanStatus workoutPlanStatusFromStored(const std::string& text) {
    // Comparing through storedText keeps both directions in step. A new status must also join this
    // list, or its text reads back as ready.
    for (auto s : {WorkoutPlanStatus::ready, WorkoutPlanStatus::inProgress, WorkoutPlanStatus::completed,
                   WorkoutPlanStatus::abandoned})
        if (text == storedText(s)) return s;
    return WorkoutPlanStatus::ready;
}

WorkoutPlanRow toWorkoutPlanRow(const WorkoutPlansRow& row) {
    return {row.id,
            row.day,
            row.workspaceId,
            row.l2Code,
            workoutPlanStatusFromStored(row.status),
            row.planJson,
            decodeTextList(row.doneBlockIdsJson),
            row.activeSeconds};
}

}  // namespace tarvello::app
