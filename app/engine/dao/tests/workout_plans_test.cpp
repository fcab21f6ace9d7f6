/*
 * Runs the workout plan DAO against a test database, from storing a plan through progress and
 * completion to replacing it. The helpers in the fixture insert and read plans at minute offsets
 * from a fixed time. Raw SQL puts rows into states that the DAO's own methods do not write, such
 * as abandoned, deleted or unreadable. The last test goes through ErrorLibrary to reach the same
 * plans.
 */
#include "dao_fixture.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/dao/sync_ids.hpp"
#include "engine/dao/workout_plans_dao.hpp"

namespace tarvello::app::testing {
namespace {

class WorkoutPlansTest : public DaoTest {
  protected:
    void SetUp() override {
        DaoTest::SetUp();
        // The lambda reads now_ at each call. The completed-days query counts its window back from
        // this clock; the DAO's writes take their time as an argument instead.
        dao().setClock([this] { return now_; });
    }
    WorkoutDao& dao() { return db_->lazyDao<WorkoutDao>(); }
    QDateTime at(std::int64_t minutes) const {
        return QDateTime::fromMSecsSinceEpoch(now_ + minutes * 60'000, QTimeZone::utc());
    }
    // Waits for the write, so a database error is thrown here and can be caught by EXPECT_THROW.
    std::int64_t insert(const std::string& day, std::optional<std::string> workspace = std::string("fr-fr"),
                        std::int64_t minutes = 0) {
        return await(dao().insertPlan({.day = day,
                                       .l2Code = "fr-FR",
                                       .at = at(minutes),
                                       .planJson = R"({"blocks":[]})",
                                       .situation = "normal",
                                       .workspaceId = std::move(workspace)}));
    }
    std::optional<WorkoutPlanRow> forDay(const std::string& day,
                                         const std::optional<std::string>& workspace = std::string("fr-fr")) {
        return await(dao().planForDay(day, workspace));
    }
    void sql(const std::string& statement) {
        await(db_->run<void>([statement](Connection& c) { c.execute(statement); }));
    }
};

TEST_F(WorkoutPlansTest, APlanIsReadyThenInProgressThenCompleted) {
    const std::int64_t id = insert("2024-05-01");
    // insertPlan sets no status, done blocks or seconds on a new row, so these values come from
    // the table's defaults and the row reader.
    const WorkoutPlanRow fresh{
        id, "2024-05-01", "fr-fr", "fr-FR", WorkoutPlanStatus::ready, R"({"blocks":[]})", {}, 0};
    EXPECT_EQ(forDay("2024-05-01"), fresh);
    EXPECT_EQ(await(dao().planById(id)), fresh);

    await(dao().updateProgress(60, {"warmup"}, at(5), id));
    await(dao().updateProgress(90, {"warmup", "drill"}, at(9), id));
    auto plan = forDay("2024-05-01");
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->status, WorkoutPlanStatus::inProgress);
    // Each progress call stores its whole list in place of the last one, so warmup appears once
    // and not twice.
    EXPECT_EQ(plan->doneBlockIds, (std::vector<std::string>{"warmup", "drill"}));
    EXPECT_EQ(plan->activeSeconds, 90);
    EXPECT_EQ(scalar("SELECT started_at FROM workout_plans"), msOf(at(5)));  // the first progress only

    await(dao().finalizePlan(at(12), id));
    EXPECT_EQ(forDay("2024-05-01")->status, WorkoutPlanStatus::completed);
    // Completion writes one and the same time to both columns.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM workout_plans WHERE completed_at = updated_at"), 1);
    await(dao().updateProgress(95, {}, at(14), id));  // work after completion reopens it
    EXPECT_EQ(forDay("2024-05-01")->status, WorkoutPlanStatus::inProgress);
}

TEST_F(WorkoutPlansTest, APlanWithoutWorkspaceIsFoundWithoutOne) {
    const std::int64_t id = insert("2024-05-01", std::nullopt);
    const auto plan = forDay("2024-05-01", std::nullopt);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->id, id);
    EXPECT_EQ(plan->workspaceId, std::nullopt);
    // A plan stored without a workspace is not a fallback for a named one.
    EXPECT_EQ(forDay("2024-05-01", std::string("fr-fr")), std::nullopt);
    // The sync id is built with the word null in place of the workspace, so the text hashed here
    // must stay exactly as the DAO builds it.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM workout_plans WHERE sync_id = '" +
                     stableSyncId("workout-plan:null:2024-05-01") + "'"),
              1);
}

TEST_F(WorkoutPlansTest, TheDaysPlanIsTheOneUpdatedLastAndLive) {
    // This row's updated_at is now_. The two rows below need sync ids of their own, since a second
    // row with the day's derived id would break the unique constraint.
    const std::int64_t first = insert("2024-05-01");
    // Rows a sync brought in for the same workspace and day.
    sql("INSERT INTO workout_plans(sync_id, day, workspace_id, l2_code, situation, plan_json, created_at,"
        " updated_at) VALUES ('a', '2024-05-01', 'fr-fr', 'fr-FR', 'normal', '{}', 1, " +
        std::to_string(now_) + "), ('b', '2024-05-01', 'fr-fr', 'fr-FR', 'normal', '{}', 1, 1)");
    const std::int64_t tieWinner = scalar("SELECT id FROM workout_plans WHERE sync_id = 'a'");
    EXPECT_EQ(forDay("2024-05-01")->id, tieWinner);  // same updated_at as the first: the higher id

    sql("UPDATE workout_plans SET deleted_at = 1 WHERE sync_id = 'a'");
    // With a deleted, the first plan at now_ wins over b, whose updated_at is 1.
    EXPECT_EQ(forDay("2024-05-01")->id, first);
    EXPECT_EQ(await(dao().planById(tieWinner)), std::nullopt);
    await(dao().finalizePlan(at(3), tieWinner));  // deleted plans still take updates
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM workout_plans WHERE sync_id = 'a' AND status = 'completed'"), 1);

    // An unreadable newest row gives way to the next.
    sql("UPDATE workout_plans SET active_seconds = 'lots', updated_at = 9999999999999 WHERE sync_id = 'b'");
    EXPECT_EQ(forDay("2024-05-01")->id, first);
}

// Odd stored texts do not make the plan unreadable: a number in the list becomes its text, a JSON
// object or broken JSON gives an empty list, and an unknown status reads as ready.
TEST_F(WorkoutPlansTest, StoredTextsReadTolerantly) {
    const std::int64_t id = insert("2024-05-01");
    const struct {
        const char* doneJson;
        const char* status;
        std::vector<std::string> ids;
        WorkoutPlanStatus read;
    } cases[] = {{R"([1,"b2"])", "abandoned", {"1", "b2"}, WorkoutPlanStatus::abandoned},
                 {R"({"a":1})", "paused", {}, WorkoutPlanStatus::ready},
                 {"not json", "in_progress", {}, WorkoutPlanStatus::inProgress}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.doneJson);
        await(db_->run<void>([&](Connection& conn) {
            // No WHERE is needed, as the table holds one row, and each case overwrites the one
            // before.
            conn.execute("UPDATE workout_plans SET done_block_ids_json = ?, status = ?",
                         {SqlValue(std::string(c.doneJson)), SqlValue(std::string(c.status))});
        }));
        const auto plan = await(dao().planById(id));
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->doneBlockIds, c.ids);
        EXPECT_EQ(plan->status, c.read);
    }
}

TEST_F(WorkoutPlansTest, ADayKeepsOneRowWhenItsPlanIsReplaced) {
    const std::int64_t id = insert("2024-05-01");
    // Both inserts derive the same sync id from workspace and day, and that column is unique.
    EXPECT_THROW(insert("2024-05-01"), SqliteError);            // the day's plan is live
    EXPECT_NE(insert("2024-05-01", std::string("de-de")), id);  // another workspace, another plan

    // Either mark alone is enough to retire a plan: the first round only abandons it, the second
    // deletes one whose status is completed. The second round works on the row that the first one
    // refilled.
    for (const char* retire : {"UPDATE workout_plans SET status = 'abandoned' WHERE id = ",
                               "UPDATE workout_plans SET deleted_at = 5, status = 'completed' WHERE id = "}) {
        SCOPED_TRACE(retire);
        // Leaves a start time, a done block and seconds behind, so that the checks below fail if
        // the replacement does not clear them.
        await(dao().updateProgress(30, {"x"}, at(1), id));
        sql(retire + std::to_string(id));
        EXPECT_EQ(insert("2024-05-01", std::string("fr-fr"), 20), id);
        const WorkoutPlanRow fresh{
            id, "2024-05-01", "fr-fr", "fr-FR", WorkoutPlanStatus::ready, R"({"blocks":[]})", {}, 0};
        EXPECT_EQ(forDay("2024-05-01"), fresh);
        // Checks the columns that the row compared above does not show: the old start and the
        // deletion mark are gone, and created_at is the new plan's time, 20 minutes on.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM workout_plans WHERE id = " + std::to_string(id) +
                         " AND started_at IS NULL AND deleted_at IS NULL AND created_at = " +
                         std::to_string(msOf(at(20)))),
                  1);
    }
    // One row for fr-fr and one for de-de, although four inserts succeeded.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM workout_plans"), 2);
}

// Both finished plans are completed at now_, but old was created 25 hours before. A window of 1
// day therefore leaves it out and one of 2 days takes it in. The plan in progress and the
// untouched one never appear.
TEST_F(WorkoutPlansTest, CompletedDaysAreJudgedByCreationWithinTheWindow) {
    const std::int64_t recent = insert("2024-05-01", std::string("fr-fr"), -60);
    const std::int64_t old = insert("2024-04-29", std::string("fr-fr"), -25 * 60);
    const std::int64_t open = insert("2024-05-02", std::string("fr-fr"), -10);
    insert("2024-05-03", std::string("fr-fr"), -5);
    await(dao().finalizePlan(at(0), recent));
    await(dao().finalizePlan(at(0), old));
    await(dao().updateProgress(5, {}, at(0), open));
    ErrorLibrary library(db_);
    EXPECT_EQ(await(library.queryCompletedWorkoutDays(1)), (std::set<std::string>{"2024-05-01"}));
    EXPECT_EQ(await(library.queryCompletedWorkoutDays(2)),
              (std::set<std::string>{"2024-05-01", "2024-04-29"}));
    EXPECT_EQ(await(library.queryWorkoutPlanForDay("2024-05-02", std::string("fr-fr")))->activeSeconds, 5);
}

}  // namespace
}  // namespace tarvello::app::testing
