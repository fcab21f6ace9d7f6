#pragma once
// Data access of the daily workout plans. Statements run on the database worker; results arrive
// on the caller's loop.

#include <QDateTime>
#include <QFuture>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/dao/dao_support.hpp"
#include "engine/db/workout_rows.hpp"

namespace tarvello::app {

class AppDatabase;

// A composed daily workout to store.
struct NewWorkoutPlan {
    std::string day{};  // local "YYYY-MM-DD"
    std::string l2Code{};
    QDateTime at{};
    std::string planJson{};
    std::string situation{};
    std::optional<std::string> workspaceId{};
};

// The daily workout plans (workout_plans): one per workspace and local day, the same record on
// every device. The plan JSON belongs to the workout planner and is not looked into.
class WorkoutDao {
  public:
    explicit WorkoutDao(AppDatabase& db) : db_(db) {}
    void setClock(DaoClock clock) { clock_ = std::move(clock); }

    // Returns the plan's row id. A live plan of that workspace and day fails with the database's
    // unique-constraint error; an abandoned or deleted one is replaced in place by the new plan.
    QFuture<std::int64_t> insertPlan(const NewWorkoutPlan& plan);
    // The live plan of the day updated last; no workspace finds the plans stored without one.
    QFuture<std::optional<WorkoutPlanRow>> planForDay(const std::string& day,
                                                      const std::optional<std::string>& workspaceId);
    QFuture<std::optional<WorkoutPlanRow>> planById(std::int64_t id);
    // Marks the plan in progress (from whatever status), stamping its start once.
    QFuture<void> updateProgress(std::int64_t activeSeconds, const std::vector<std::string>& doneBlockIds,
                                 const QDateTime& at, std::int64_t planId);
    QFuture<void> finalizePlan(const QDateTime& at, std::int64_t planId);
    // Days of completed live plans created within `days` × 24 hours before now.
    QFuture<std::set<std::string>> completedPlanDays(int days);

    // "workout-plan:" + workspace (the letters null for none) + ":" + day, as the sync derives it.
    static std::string planSyncId(const std::optional<std::string>& workspaceId, const std::string& day);

  private:
    AppDatabase& db_;
    DaoClock clock_ = systemDaoClock();
};

}  // namespace tarvello::app
