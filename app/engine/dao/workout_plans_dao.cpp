/*
 * Stores the daily workout plans and moves them through their states. insertPlan creates the day's
 * row or refills a retired one, updateProgress puts it in progress and finalizePlan completes it.
 * Reads leave out deleted plans, while progress and completion go by id alone and also reach
 * deleted ones. The progress write is a free function on an open connection, so that
 * storeWorkoutBlockCompletion can run it in the same transaction as the skill writes.
 */
#include "engine/dao/workout_plans_dao.hpp"
#include "engine/dao/workout_block_store.hpp"

#include <nlohmann/json.hpp>

#include "engine/dao/scoped_reads.hpp"
#include "engine/dao/sync_ids.hpp"
#include "engine/db/app_database.hpp"

namespace tarvello::app {
namespace {

// The first readable plan of `where`: the order is applied in SQL and the limit after reading, so
// that an unreadable row gives way to the next.
std::optional<WorkoutPlanRow> firstPlan(Connection& c, const std::string& where,
                                        const std::vector<SqlValue>& args) {
    // `where` goes into the SQL as it is, so it must be fixed text with a ? for each value in
    // args. The id settles ties: of two plans with the same updated_at, the one with the higher id
    // comes first.
    const auto rows = readEachRow<WorkoutPlansRow>(
        c, "SELECT * FROM workout_plans WHERE " + where + " ORDER BY updated_at DESC, id DESC", args,
        toWorkoutPlanRow);
    if (rows.empty()) return std::nullopt;
    return rows.front();
}

}  // namespace

// The same workspace and day give the same id on every device, for example from
// "workout-plan:fr-fr:2024-05-01". A change to this text would part new plans from the rows
// already stored.
std::string WorkoutDao::planSyncId(const std::optional<std::string>& workspaceId, const std::string& day) {
    return stableSyncId("workout-plan:" + workspaceId.value_or("null") + ":" + day);
}

QFuture<std::int64_t> WorkoutDao::insertPlan(const NewWorkoutPlan& plan) {
    const std::int64_t at = msOf(plan.at);
    WorkoutPlansCompanion row;
    row.syncId = planSyncId(plan.workspaceId, plan.day);
    row.day = plan.day;
    row.workspaceId = plan.workspaceId;
    row.l2Code = plan.l2Code;
    row.situation = plan.situation;
    row.planJson = plan.planJson;
    row.createdAt = at;
    row.updatedAt = at;
    // The lookup and the write share one transaction, so no other write can change the day's row
    // between them.
    return db_.transaction<std::int64_t>([row](Connection& c) {
        // The day's record may be kept as abandoned or deleted; the new plan takes its place, so
        // that the workspace and day keep one row and one sync id.
        const auto old = c.select(
            "SELECT id FROM workout_plans WHERE sync_id = ? AND"
            " (deleted_at IS NOT NULL OR status = 'abandoned')",
            {SqlValue(row.syncId.value())});
        // Reached when the day has no row or a live one. With a live one, the insert fails on the
        // unique sync id, which is how the caller learns that the day is taken.
        if (old.empty()) return c.insert(WorkoutPlans{}, row);
        const std::int64_t id = rowcodec::readInteger(old.front().values().at(0), "id");
        WorkoutPlansCompanion fresh = row;
        // Absent leaves the column out of the update, and the found row already has this sync id.
        fresh.syncId = Value<std::string>::absent();
        // An update keeps each column it does not name, so the retired plan's state has to be
        // reset one by one. An empty optional writes NULL here, unlike absent, which would keep
        // the old time.
        fresh.status = std::string("ready");
        fresh.doneBlockIdsJson = std::string("[]");
        fresh.activeSeconds = std::int64_t{0};
        fresh.startedAt = std::optional<std::int64_t>();
        fresh.completedAt = std::optional<std::int64_t>();
        fresh.deletedAt = std::optional<std::int64_t>();
        c.update(WorkoutPlans{}, fresh, "id = ?", {SqlValue(id)});
        return id;
    });
}

QFuture<std::optional<WorkoutPlanRow>> WorkoutDao::planForDay(const std::string& day,
                                                              const std::optional<std::string>& workspaceId) {
    return db_.run<std::optional<WorkoutPlanRow>>([day, workspaceId](Connection& c) {
        // The day must be first in args because its ? comes first; workspaceScope then adds what
        // its own condition needs.
        std::vector<SqlValue> args{SqlValue(day)};
        const std::string where = "day = ? AND deleted_at IS NULL AND " + workspaceScope(workspaceId, args);
        return firstPlan(c, where, args);
    });
}

QFuture<std::optional<WorkoutPlanRow>> WorkoutDao::planById(std::int64_t id) {
    return db_.run<std::optional<WorkoutPlanRow>>(
        [id](Connection& c) { return firstPlan(c, "id = ? AND deleted_at IS NULL", {SqlValue(id)}); });
}

void updateWorkoutPlanProgressOn(Connection& c, std::int64_t activeSeconds,
                                 const std::vector<std::string>& doneBlockIds, const QDateTime& at,
                                 std::int64_t planId) {
    const std::int64_t ms = msOf(at);
    WorkoutPlansCompanion row;
    row.status = std::string("in_progress");
    // The list replaces the stored one, so callers pass all blocks done so far, not just the
    // newest.
    row.doneBlockIdsJson = nlohmann::json(doneBlockIds).dump();
    row.activeSeconds = activeSeconds;
    row.updatedAt = ms;
    Insertable values = toInsertable(row);
    // One statement: the start is stamped by the first progress only, with no read in between.
    values.values.emplace_back("started_at",
                               SqlExpression{"COALESCE(started_at, " + std::to_string(ms) + ")"});
    c.update(WorkoutPlans::info(), values, "id = ?", {SqlValue(planId)});
}

QFuture<void> WorkoutDao::updateProgress(std::int64_t activeSeconds,
                                         const std::vector<std::string>& doneBlockIds, const QDateTime& at,
                                         std::int64_t planId) {
    return db_.run<void>([activeSeconds, doneBlockIds, at, planId](Connection& c) {
        updateWorkoutPlanProgressOn(c, activeSeconds, doneBlockIds, at, planId);
    });
}

QFuture<void> storeWorkoutBlockCompletion(AppDatabase& db, const std::optional<NewSkillEvidence>& evidence,
                                          const std::optional<SkillStateRow>& state,
                                          std::int64_t activeSeconds,
                                          const std::vector<std::string>& doneBlockIds, const QDateTime& at,
                                          std::int64_t planId) {
    // The copies made by [=] keep the arguments alive until the transaction runs. Evidence and
    // state may each be missing; the plan's progress is written in any case. An exception from one
    // write must leave the lambda, or the writes before it would be kept.
    return db.transaction<void>([=](Connection& c) {
        if (evidence) insertSkillEvidenceOn(c, *evidence);
        if (state) upsertSkillStateOn(c, *state, at);
        updateWorkoutPlanProgressOn(c, activeSeconds, doneBlockIds, at, planId);
    });
}

QFuture<void> WorkoutDao::finalizePlan(const QDateTime& at, std::int64_t planId) {
    const std::int64_t ms = msOf(at);
    WorkoutPlansCompanion row;
    // Done blocks and active seconds are not named, so they keep what the last progress stored.
    row.status = std::string("completed");
    row.completedAt = std::optional<std::int64_t>(ms);
    row.updatedAt = ms;
    return db_.run<void>(
        [row, planId](Connection& c) { c.update(WorkoutPlans{}, row, "id = ?", {SqlValue(planId)}); });
}

QFuture<std::set<std::string>> WorkoutDao::completedPlanDays(int days) {
    // Widened before multiplying: 30 days are 2,592,000,000 ms, more than a 32-bit int holds.
    const std::int64_t since = clock_() - std::int64_t{days} * 86'400'000;
    return db_.run<std::set<std::string>>([since](Connection& c) {
        // The query covers all workspaces, and the set keeps a day once when several of them
        // completed it.
        std::set<std::string> out;
        for (const auto& r :
             c.select("SELECT day FROM workout_plans WHERE status = 'completed' AND created_at >= ?"
                      " AND deleted_at IS NULL",
                      {SqlValue(since)}))
            out.insert(rowcodec::textOf(r.values().at(0)));
        return out;
    });
}

}  // namespace tarvello::app
