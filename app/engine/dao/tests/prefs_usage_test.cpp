/*
 * Checks how preferences and usage events are stored, read back and marked for sync. The
 * preference tests follow one row per key through single writes, batches, read-and-write updates
 * and deletion marks; the usage tests follow events from insertion through time windows to upload
 * batches. Raw SQL plants the states under test, such as deletion marks, sync marks and broken
 * JSON, and reads back columns directly. Calls are awaited one at a time, except where several
 * updates are left pending on purpose.
 */
#include <QTimeZone>

#include "dao_fixture.hpp"
#include "engine/dao/prefs_dao.hpp"
#include "engine/dao/sync_ids.hpp"
#include "engine/dao/usage_dao.hpp"

namespace tarvello::app::testing {
namespace {

using nlohmann::ordered_json;
using PrefsTest = DaoTest;
using UsageTest = DaoTest;

TEST_F(PrefsTest, WritesReplaceTheRowWholeUnderItsStableId) {
    PrefsDao& prefs = db_->prefsDao();
    await(prefs.setAppPreference("k", ordered_json{1, 2}, 100));
    // Marks the row as both deleted and synced, so the write that follows has to clear both
    // columns. A leftover deletion mark would hide the new value, and a leftover sync mark would
    // present it as already synced.
    await(db_->run<void>(
        [](Connection& c) { c.execute("UPDATE app_preferences SET deleted_at = 5, synced_at = 6"); }));
    await(prefs.setAppPreference("k", ordered_json("v")));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM app_preferences"), 1);
    // The 100 passed to the first write is an edit time and does not reach created_at, which holds
    // the fixture's now_.
    EXPECT_EQ(scalar("SELECT created_at FROM app_preferences"), now_);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM app_preferences WHERE deleted_at IS NULL AND synced_at IS NULL"),
              1);
    auto id = await(db_->run<std::string>([](Connection& c) {
        return std::get<std::string>(c.select("SELECT sync_id FROM app_preferences")[0].values()[0]);
    }));
    // The id is derived from the key alone, so rewriting a row cannot change it.
    EXPECT_EQ(id, stableSyncId("preference:k"));
    const auto row = await(prefs.queryAppPreference("k"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->value, ordered_json("v"));
    EXPECT_FALSE(await(prefs.queryAppPreference("missing")));
}

// A copy of many keys with `onlyChanged` rewrites only the rows whose value differs, that are
// deleted or absent; the others keep their timestamps and sync mark. Without it every row is
// rewritten. A key given twice ends with its later value.
TEST_F(PrefsTest, BatchedWritesLeaveRowsThatAlreadyHoldTheirValue) {
    PrefsDao& prefs = db_->prefsDao();
    for (const char* key : {"same", "changed", "deleted"})
        await(prefs.setAppPreference(key, ordered_json(1), 100));
    await(db_->run<void>([](Connection& c) {
        // Every row starts out synced, so a missing mark later shows that the copy rewrote that
        // row.
        c.execute("UPDATE app_preferences SET synced_at = 6");
        c.execute("UPDATE app_preferences SET deleted_at = 7 WHERE key = 'deleted'");
    }));
    const PrefsDao::PreferenceEntries entries{{"same", ordered_json(1)},    {"changed", ordered_json(2)},
                                              {"deleted", ordered_json(1)}, {"absent", ordered_json()},
                                              {"twice", ordered_json(1)},   {"twice", ordered_json("last")}};
    await(prefs.setAppPreferences(entries, true, 200));
    struct Case {
        const char* key;
        std::int64_t updatedAt;
        bool synced;
        const char* valueJson;
    };
    const auto check = [this](const Case& c) {
        const std::string where = std::string(" FROM app_preferences WHERE key = '") + c.key + "'";
        EXPECT_EQ(scalar("SELECT updated_at" + where), c.updatedAt) << c.key;
        EXPECT_EQ(scalar("SELECT COUNT(*)" + where + " AND synced_at IS NOT NULL"), c.synced ? 1 : 0)
            << c.key;
        // Compares the stored JSON text itself, which is why a string value is expected with its
        // quotes and a JSON null as the word null, distinct from having no row.
        EXPECT_EQ(scalar("SELECT COUNT(*)" + where + " AND deleted_at IS NULL AND value_json = '" +
                         c.valueJson + "'"),
                  1)
            << c.key;
    };
    // The second entry for "twice" changes the value the first one wrote, yet updated_at stays 0
    // instead of becoming 200: a key repeated within the copy that created it still counts as new.
    for (const Case& c :
         {Case{"same", 100, true, "1"}, Case{"changed", 200, false, "2"}, Case{"deleted", 200, false, "1"},
          // Rows the copy creates count as never edited.
          Case{"absent", 0, false, "null"}, Case{"twice", 0, false, "\"last\""}})
        check(c);

    await(prefs.setAppPreferences({{"same", ordered_json(1)}}, false, 300));
    check({"same", 300, false, "1"});
}

// Each update sees the value the one before it wrote; a change that answers none or throws
// writes nothing, and a throw reaches the caller.
TEST_F(PrefsTest, UpdatesReadAndWriteInOneTransaction) {
    PrefsDao& prefs = db_->prefsDao();
    const auto append = [](int n) {
        return [n](const std::optional<AppPreferenceRow>& row) {
            // Starts from an empty array when there is no row or its value could not be decoded.
            ordered_json list = row && row->value ? *row->value : ordered_json::array();
            list.push_back(n);
            return std::optional(list);
        };
    };
    std::vector<QFuture<void>> pending;
    // All five updates are started before any is awaited. If two of them read the same list before
    // either wrote, a number would be lost; the result 0 to 4 also shows that they apply in call
    // order.
    for (int n = 0; n < 5; ++n) pending.push_back(prefs.updateAppPreference("k", append(n)));
    for (auto& f : pending) await(f);
    EXPECT_EQ(await(prefs.queryAppPreference("k"))->value, (ordered_json{0, 1, 2, 3, 4}));
    EXPECT_EQ(scalar("SELECT updated_at FROM app_preferences"), now_);

    await(prefs.updateAppPreference("k", [](const auto&) { return std::optional<ordered_json>(); }));
    EXPECT_ANY_THROW(await(prefs.updateAppPreference(
        "k", [](const auto&) -> std::optional<ordered_json> { throw std::runtime_error("no"); })));
    // Reading the list again after the throw shows both that it is intact and that the database
    // still serves later calls.
    EXPECT_EQ(await(prefs.queryAppPreference("k"))->value, (ordered_json{0, 1, 2, 3, 4}));
}

TEST_F(PrefsTest, UndecodableValuesReadAsNoValue) {
    await(db_->run<void>([](Connection& c) {
        c.execute(
            "INSERT INTO app_preferences(key, sync_id, value_json, created_at, updated_at)"
            " VALUES ('b', 's1', '{oops', 1, 1), ('a', 's2', 'true', 1, 1)");
    }));
    const auto all = await(db_->prefsDao().queryAppPreferences());
    // The broken row keeps its place in the result with an empty value, and does not hide the good
    // one. "b" was inserted first but "a" leads, as the result is ordered by key.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all.begin()->first, "a");
    EXPECT_FALSE(all.at("b").value);
}

// A row deleted on another device is a tombstone kept for sync: no read brings its value back,
// and an update starts from nothing.
TEST_F(PrefsTest, DeletedRowsReadAsNone) {
    PrefsDao& prefs = db_->prefsDao();
    for (const char* key : {"kept", "gone"}) await(prefs.setAppPreference(key, ordered_json(1)));
    await(db_->run<void>(
        [](Connection& c) { c.execute("UPDATE app_preferences SET deleted_at = 1 WHERE key = 'gone'"); }));
    const auto all = await(prefs.queryAppPreferences());
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all.begin()->first, "kept");
    EXPECT_FALSE(await(prefs.queryAppPreference("gone")));
    // Starts out holding a row, so the check that it is empty passes only if the callback really
    // ran and was given none.
    std::optional<AppPreferenceRow> seen = AppPreferenceRow{};
    await(prefs.updateAppPreference("gone", [&seen](const std::optional<AppPreferenceRow>& row) {
        seen = row;
        return std::optional<ordered_json>(2);
    }));
    EXPECT_FALSE(seen);
    EXPECT_EQ(await(prefs.queryAppPreference("gone"))->value, ordered_json(2));
}

TEST_F(PrefsTest, LiveActivityPrefixMatchesAnUnderscoreOnly) {
    PrefsDao& prefs = db_->prefsDao();
    // In an SQL LIKE pattern an underscore matches any single character, so an unescaped prefix
    // would also let learnerXactivity.y through.
    for (const char* key : {"learner_activity.x", "learnerXactivity.y", "learner_activity.gone", "other"})
        await(prefs.setAppPreference(key, ordered_json(1)));
    await(db_->run<void>([](Connection& c) {
        c.execute("UPDATE app_preferences SET deleted_at = 1 WHERE key = 'learner_activity.gone'");
    }));
    const auto live = await(prefs.queryLiveAppPreferences());
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live.begin()->first, "learner_activity.x");
}

TEST_F(UsageTest, WindowsAndUploadBatchesDrainOldestFirst) {
    UsageDao& usage = db_->usageDao();
    // Events sit one millisecond apart, from 1000 to 1249, and only the odd ones carry a payload,
    // so both forms are stored and read.
    for (int i = 0; i < 250; ++i)
        await(usage.insertUsageEvent(
            "1.0", QDateTime::fromMSecsSinceEpoch(1000 + i, Qt::UTC), "tap",
            i % 2 ? std::optional<ordered_json>(ordered_json{{"i", i}}) : std::nullopt));
    const auto recent = await(
        usage.queryUsageEvents(QDateTime::fromMSecsSinceEpoch(1240, Qt::UTC), std::chrono::milliseconds(0)));
    // The window includes its start: 1240 to 1249 are ten events, newest first.
    ASSERT_EQ(recent.size(), 10u);
    EXPECT_EQ(recent.front().at.toMSecsSinceEpoch(), 1249);
    EXPECT_EQ(recent.front().payload, (JsonObject{{"i", 249}}));

    const auto batch = await(usage.queryUnsyncedUsageEvents());
    // Upload batches run the other way, oldest first, and stop at 200. The next batch moves on
    // only once these ids are marked, leaving 250 - 200 = 50.
    ASSERT_EQ(batch.size(), 200u);
    EXPECT_EQ(batch.front().at.toMSecsSinceEpoch(), 1000);
    std::vector<std::string> ids;
    for (const auto& e : batch) ids.push_back(e.syncId);
    await(usage.markUsageEventsSynced(ids));
    EXPECT_EQ(await(usage.queryUnsyncedUsageEvents()).size(), 50u);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM usage_events WHERE synced_at = " + std::to_string(now_)), 200);
    // An empty list of ids has to complete without an error.
    await(usage.markUsageEventsSynced({}));
}

// A payload synced in from elsewhere that is not an object must not fail every read of the log.
TEST_F(UsageTest, MalformedPayloadRowsAreSkipped) {
    UsageDao& usage = db_->usageDao();
    await(usage.insertUsageEvent("1.0", QDateTime::fromMSecsSinceEpoch(10, Qt::UTC), "good",
                                 ordered_json::object()));
    await(db_->run<void>([](Connection& c) {
        // One payload is valid JSON but an array, the other does not parse. Both rows are older
        // than the good event, so an oldest-first read meets them first and has to carry on past
        // them.
        c.execute(
            "INSERT INTO usage_events(sync_id, event_kind, at, app_version, payload_json, created_at, "
            "updated_at)"
            " VALUES ('x1', 'array', 5, '1', '[1]', 5, 5), ('x2', 'broken', 6, '1', '{', 6, 6)");
    }));
    const auto unsynced = await(usage.queryUnsyncedUsageEvents());
    ASSERT_EQ(unsynced.size(), 1u);
    EXPECT_EQ(unsynced[0].eventKind, "good");
    EXPECT_EQ(await(usage.queryUsageEvents(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC),
                                           std::chrono::milliseconds(0)))
                  .size(),
              1u);
    // Inserting is stricter than reading: a payload that is not an object is refused with an
    // exception that reaches the caller.
    EXPECT_THROW(
        await(usage.insertUsageEvent("1", QDateTime::currentDateTimeUtc(), "k", ordered_json::array())),
        std::invalid_argument);
}

}  // namespace
}  // namespace tarvello::app::testing
