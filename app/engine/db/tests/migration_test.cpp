/*
 * Puts database files into old, half-built, interrupted or foreign states, runs the open sequence
 * on them and inspects what is left. Most tests follow one path: writeLegacyFile or plain SQL
 * shapes the file in its own scope, upgrade() migrates it, and a second connection does the
 * checks. The kill test forks, so that a real SIGKILL can strike between statements. Together they
 * hold two rules: a failed upgrade leaves the old version number in place, and a later open
 * completes whatever an earlier one left.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "db_test_support.hpp"
#include "engine/db/app_database.hpp"
#include "engine/db/schema.hpp"

using namespace tarvello::app;
using namespace tarvello::app::testing;

namespace {

// Each test has a folder of its own, but path() names the same file throughout a test, so a test
// that loops must remove the file or choose another name.
class Migration : public ::testing::Test {
  protected:
    std::string path() const { return dir.filePath("old.sqlite").toStdString(); }
    // Opens the file as the worker does and returns a fresh connection to inspect it.
    std::unique_ptr<Database> upgrade() {
        {
            // The inner scope ends the migrating connection before the next one opens, so the
            // checks read what reached the file and not what that connection still held.
            Database db(path());
            runOpenSequence(db);
        }
        return std::make_unique<Database>(path());
    }
    bool hasColumn(Database& db, const std::string& table, const std::string& column) {
        Migrator m(db);
        return m.columnExists(table, column);
    }
    QTemporaryDir dir{tempRoot()};
};

}  // namespace

TEST_F(Migration, EveryOlderVersionReachesTheCurrentSchema) {
    for (int version = 1; version < schemaVersion; ++version) {
        // The round before left a fully upgraded file at this path. Its connection is already
        // gone, because db lives inside the loop body.
        QFile::remove(QString::fromStdString(path()));
        writeLegacyFile(path(), version);
        auto db = upgrade();
        EXPECT_EQ(db->userVersion(), schemaVersion) << version;
        // The totals of tables and triggers are written as numbers and not taken from
        // allSchemaEntities, so a change of the schema has to be entered here too.
        EXPECT_EQ(schemaNames(*db, "table").size(), 21u) << version;
        const auto indexes = schemaNames(*db, "index");
        // Indexes are looked up by name and not counted in total, so a missing one is reported
        // with its name and an additional one does not fail the test.
        for (const SchemaEntity& e : allSchemaEntities())
            if (e.kind == EntityKind::Index) {
                EXPECT_EQ(indexes.count(e.name), 1u) << version << " " << e.name;
            }
        EXPECT_EQ(schemaNames(*db, "trigger").size(), 6u) << version;
        // The legacy writer does not write what the sync step added.
        if (version < 7) {
            for (const char* idx : {"reward_transactions_sync_id_idx", "economy_language_state_sync_id_idx",
                                    "streak_protected_days_sync_id_idx"})
                EXPECT_EQ(indexes.count(idx), 1u) << version << " " << idx;
        }
        EXPECT_TRUE(hasColumn(*db, "word_occurrences", "target_notation_stamp")) << version;
        EXPECT_TRUE(hasColumn(*db, "error_entries", "target_notation_stamp")) << version;
        EXPECT_TRUE(hasColumn(*db, "coaching_cache", "reader_code")) << version;
    }
}

TEST_F(Migration, VersionSixGivesOldRowsTheirSyncIdentity) {
    // These columns are left out so that the rows below are stored without a sync identity, and
    // the upgrade has to derive it from what they do hold.
    writeLegacyFile(
        path(), 6,
        {"reward_transactions.sync_id", "reward_transactions.updated_at", "economy_language_state.sync_id",
         "economy_language_state.deleted_at", "economy_language_state.synced_at",
         "streak_protected_days.sync_id", "streak_protected_days.updated_at",
         "streak_protected_days.deleted_at", "streak_protected_days.synced_at"});
    {
        Database db(path());
        db.execute(
            "INSERT INTO reward_transactions (reward_transaction_id, account_id, l2_code, economy_version, "
            "asset_id, amount, reason, source_event_id, source_type, source_id, created_at) VALUES "
            "('rt-1', 'guest', 'fr', 1, 'crystal', 5, 'challenge_won', 'ev-1', 'challenge', 'c', 111)");
        db.execute(
            "INSERT INTO economy_language_state (account_id, workspace_id, l2_code, created_at, updated_at) "
            "VALUES ('guest', 'fr-fr', 'fr', 1, 2)");
        db.execute(
            "INSERT INTO streak_protected_days (account_id, l2_code, local_day, source_event_id, created_at) "
            "VALUES ('guest', 'fr', '2026-01-01', 'ev-9', 333)");
    }
    auto db = upgrade();
    auto reward = db->select("SELECT sync_id, updated_at FROM reward_transactions").at(0).values();
    // A reward takes its own transaction id as sync id, and its created_at of 111 as updated_at.
    EXPECT_EQ(std::get<std::string>(reward[0]), "rt-1");
    EXPECT_EQ(std::get<std::int64_t>(reward[1]), 111);
    // The id is put together from the row's own values: account guest, workspace fr-fr and
    // language fr after the word economy. The same row therefore gets the same id whenever it is
    // upgraded.
    EXPECT_EQ(
        std::get<std::string>(db->select("SELECT sync_id FROM economy_language_state").at(0).values()[0]),
        "economy-guest-fr-fr-fr");
    // A protected day takes its id from the source event, ev-9, and its updated_at from
    // created_at. Its deleted_at must stay NULL, or the old day would count as deleted.
    auto day = db->select("SELECT sync_id, updated_at, deleted_at FROM streak_protected_days").at(0).values();
    EXPECT_EQ(std::get<std::string>(day[0]), "streak-ev-9");
    EXPECT_EQ(std::get<std::int64_t>(day[1]), 333);
    EXPECT_TRUE(isNull(day[2]));
    // A version 6 file has no sync_state table, so finding this column shows that the later steps
    // ran as well.
    EXPECT_TRUE(hasColumn(*db, "sync_state", "retry_at"));
}

// Version 13 keeps one rule of what an error is: an accent entry whose heard sound is its expected
// one (alike but for spacing and Unicode form) is soft-deleted, to be synced as a deletion, and
// leaves the per-word days the aggregates read; real slips and grammar entries stay.
TEST_F(Migration, VersionThirteenDropsAccentEntriesHeardAsExpected) {
    writeLegacyFile(path(), 12);
    // The first three rows are equal in sound but for how they are written: e-spacing compares "l
    // ʌ v" with "lʌv", which match once the spaces are gone. The e-nfd row is an ordinary string
    // literal because a raw one would not process its escapes. The kept rows each miss one
    // condition: a different sound, no heard sound, another kind, or details that do not parse.
    const struct {
        const char* id;
        const char* kind;
        const char* token;
        const char* details;
        bool dropped;
    } rows[] = {
        {"e-of", "accent", "of", R"({"expected_ipa":"ʌ v","actual_ipa":"ʌ v"})", true},
        {"e-spacing", "accent", "love", R"({"expected_ipa":"l ʌ v","actual_ipa":"lʌv"})", true},
        {"e-nfd", "accent", "bien", "{\"expected_ipa\":\"bj\xC3\xA9\",\"actual_ipa\":\"bje\xCC\x81\"}", true},
        {"e-slip", "accent", "think", R"({"expected_ipa":"θ ɪ ŋ k","actual_ipa":"s ɪ ŋ k"})", false},
        {"e-unheard", "accent", "the", R"({"expected_ipa":"ð ə"})", false},
        {"e-grammar", "grammar", "je va", R"({"expected_ipa":"a","actual_ipa":"a"})", false},
        {"e-not-json", "accent", "x", "not json", false},
    };
    {
        Database db(path());
        // Every row is stored with synced_at 5, as already synced, so a NULL found later can come
        // only from the upgrade.
        for (const auto& r : rows)
            db.execute(
                "INSERT INTO error_entries (sync_id, kind, token, severity, summary, details, count, "
                "time_bucket, created_at, updated_at, synced_at, workspace_id, l2_code) VALUES "
                "(?, ?, ?, 'low', '', ?, 3, 1, 86400000, 86400000, 5, 'en__en', 'en')",
                {SqlValue(std::string(r.id)), SqlValue(std::string(r.kind)), SqlValue(std::string(r.token)),
                 SqlValue(std::string(r.details))});
    }
    auto db = upgrade();
    for (const auto& r : rows) {
        // The call to at(0) throws if the row is gone, so this also checks that a dropped entry
        // stays in the table.
        const auto row = db->select("SELECT deleted_at, synced_at FROM error_entries WHERE sync_id = ?",
                                    {SqlValue(std::string(r.id))})
                             .at(0);
        EXPECT_EQ(!isNull(row.at("deleted_at")), r.dropped) << r.id;
        EXPECT_EQ(isNull(row.at("synced_at")), r.dropped) << r.id << ": a dropped row is synced again";
        // The tokens in the list are all different, so a count by token belongs to exactly one
        // entry.
        const auto days = db->select("SELECT count(*) AS n FROM error_word_days WHERE token = ?",
                                     {SqlValue(std::string(r.token))});
        // For example e-slip must have one day and e-of none. The grammar entry and the one with
        // unparsable details are left out of this check.
        if (std::string(r.kind) == "accent" && std::string(r.id) != "e-not-json")
            EXPECT_EQ(std::get<std::int64_t>(days.at(0).at("n")), r.dropped ? 0 : 1) << r.id;
    }
}

TEST_F(Migration, StepsSkipWhatAnInterruptedUpgradeLeft) {
    // The file is given part of the upgrade by hand while its version still says 4. The steps
    // therefore start over, and without a test for what exists SQLite would refuse the second ADD
    // COLUMN and the second CREATE TABLE.
    writeLegacyFile(path(), 4);
    {
        Database db(path());
        db.execute(R"(ALTER TABLE "error_entries" ADD COLUMN "target_notation_stamp" TEXT;)");
        db.execute(tableInfoNamed("economy_language_state").createTableSql());
        db.execute(indexNamed("economy_language_state_scope_idx").createSql);
    }
    auto db = upgrade();
    EXPECT_EQ(db->userVersion(), schemaVersion);
    // These two were not part of the prepared half, so they show that a step goes on after
    // skipping what it found.
    EXPECT_TRUE(hasColumn(*db, "word_occurrences", "target_notation_stamp"));
    EXPECT_EQ(schemaNames(*db, "index").count("streak_protected_days_scope_idx"), 1u);
}

TEST_F(Migration, FailingStepKeepsTheOldVersion) {
    writeLegacyFile(path(), 4);
    {
        // Step 5 adds the column to error_entries, then fails on the missing word_occurrences.
        Database db(path());
        db.execute("DROP TABLE word_occurrences");
    }
    {
        Database db(path());
        EXPECT_THROW(runOpenSequence(db), SqliteError);
    }
    Database db(path());
    // The version stays at 4, so the next open begins with the same step again. That works only
    // because steps skip statements whose result is already there.
    EXPECT_EQ(db.userVersion(), 4);
    EXPECT_TRUE(hasColumn(db, "error_entries", "target_notation_stamp"))
        << "statements that ran stay applied";
    EXPECT_EQ(schemaNames(db, "table").count("economy_language_state"), 0u) << "no later step ran";
    EXPECT_EQ(scalar(db, "PRAGMA foreign_keys"), 0);
}

TEST_F(Migration, NewerFileRunsNoStepAndIsSetToSeven) {
    writeLegacyFile(path(), 6);
    {
        Database db(path());
        // Only the number is raised; the tables remain those of version 6. A missing sync_state,
        // which an upgrade from 6 creates, is then the sign that no step ran.
        db.setUserVersion(schemaVersion);
    }
    auto db = upgrade();
    EXPECT_EQ(db->userVersion(), schemaVersion);
    EXPECT_EQ(schemaNames(*db, "table").count("sync_state"), 0u) << "no step runs for a newer file";
}

TEST_F(Migration, AddColumnIfMissingUsesTheDefinitionUnchanged) {
    Database db(path());
    db.execute("CREATE TABLE t (a)");
    Migrator m(db);
    // The definition has a default because SQLite does not add a NOT NULL column without a
    // non-null one.
    m.addColumnIfMissing("t", "b", "TEXT NOT NULL DEFAULT 'x'");
    // The repeated call must find the column and do nothing, as SQLite rejects a second column of
    // the same name.
    m.addColumnIfMissing("t", "b", "TEXT NOT NULL DEFAULT 'x'");
    EXPECT_TRUE(m.columnExists("t", "b"));
    // SQLite itself takes b and B for one column, so callers have to pass a name exactly as the
    // schema spells it.
    EXPECT_FALSE(m.columnExists("t", "B")) << "the column test compares case-sensitively";
}

namespace {

// Kills the calling process when the connection is about to run its `killAt`-th statement.
int killAtStatement(unsigned, void* context, void*, void*) {
    // The context is the caller's counter, which goes down by one for each statement: a start
    // value of 1 strikes at the first statement, 3 at the third.
    auto* left = static_cast<int*>(context);
    // SIGKILL cannot be caught, so no destructor and no rollback runs and the file stays as a
    // crash would leave it.
    if (--*left == 0) ::kill(::getpid(), SIGKILL);
    return 0;
}

}  // namespace

TEST_F(Migration, AFirstOpenKilledAnywhereLeavesAFileTheNextOpenCompletes) {
    // Counts tables only, for the comparison with the table names below; indexes and triggers are
    // checked by name.
    std::size_t entities = 0;
    for (const SchemaEntity& e : allSchemaEntities()) entities += e.kind == EntityKind::Table ? 1 : 0;
    // Points from the first pragma through the middle of the tables and indexes to the version.
    for (int killAt : {1, 3, 5, 12, 30, 45, 52, 60, 70}) {
        ::unlink(path().c_str());
        // The parent holds no connection at this point, and the child opens its own after the
        // fork, because a SQLite connection must not be carried across one.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child may leave only by the kill or by _exit. Returning from here would run the
        // remaining tests a second time in the copied process.
        if (child == 0) {
            try {
                Database db(path());
                int left = killAt;
                // The counter starts once the connection is open, so statements run by the
                // Database constructor are not counted.
                sqlite3_trace_v2(db.handle(), SQLITE_TRACE_STMT, killAtStatement, &left);
                runOpenSequence(db);
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(0);  // the open ended before the kill point
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Both a kill and a clean exit are accepted, since a high kill point can lie beyond the
        // last statement. Exit code 2, an exception during the open, fails here.
        ASSERT_TRUE(WIFSIGNALED(status) || WEXITSTATUS(status) == 0) << "at " << killAt;

        // Opened only after waitpid has returned, when the dead process no longer holds a lock on
        // the file.
        Database db(path());
        ASSERT_NO_THROW(runOpenSequence(db)) << "killed at statement " << killAt;
        EXPECT_EQ(db.userVersion(), schemaVersion) << killAt;
        EXPECT_EQ(schemaNames(db, "table").size(), entities) << killAt;
        for (const SchemaEntity& e : allSchemaEntities())
            EXPECT_EQ(schemaNames(db, sqliteTypeOf(e.kind)).count(e.name), 1u) << e.name << " at " << killAt;
    }
}

TEST_F(Migration, AFileTornByAnEarlierFirstOpenIsCompleted) {
    {
        // What the old statement-by-statement first open left when killed: some tables and
        // indexes, version 0.
        Database db(path());
        // Lets entries 0 to 19 through, the first 20 in schema order, and runs nothing for the
        // rest.
        int created = 0;
        for (const SchemaEntity& e : allSchemaEntities())
            if (created++ < 20) db.execute(e.createSql);
    }
    Database db(path());
    // This calls the open sequence alone. The one-time reset, with no marker beside the file,
    // takes App tables at version 0 for an old layout and wipes them.
    ASSERT_NO_THROW(runOpenSequence(db));
    EXPECT_EQ(db.userVersion(), schemaVersion);
    for (const SchemaEntity& e : allSchemaEntities())
        EXPECT_EQ(schemaNames(db, sqliteTypeOf(e.kind)).count(e.name), 1u) << e.name;
}

// Another program's SQLite file where the library should be, at version 0 (as most programs leave
// it, which the one-time reset must not take for the App's earlier layout and delete) or at a
// version of its own (which the upgrades must not take for ours): refused before any statement
// could change it, so its bytes stay as they were and no table of ours appears in it.
TEST_F(Migration, AnotherProgramsFileIsRefusedUntouched) {
    // Version 3 lies within the range the upgrades accept, so the number alone cannot tell whose
    // file it is.
    for (int version : {0, 3}) {
        SCOPED_TRACE(version);
        const std::string foreignPath =
            dir.filePath(QStringLiteral("foreign-%1.sqlite").arg(version)).toStdString();
        {
            Database db(foreignPath);
            db.execute("CREATE TABLE bookmarks (id INTEGER PRIMARY KEY, url TEXT)");
            db.execute("INSERT INTO bookmarks (url) VALUES ('https://example.org/')");
            if (version != 0) db.setUserVersion(version);
        }
        QFile file(QString::fromStdString(foreignPath));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Read after the writing connection has left its scope, so these are the bytes of a
        // finished file.
        const QByteArray before = file.readAll();
        file.close();

        {
            Database db(foreignPath);
            EXPECT_THROW(runOpenSequence(db), ForeignDatabaseError);
        }
        // The App's own open (its one-time reset first) and first use of the file fail the same way.
        std::shared_ptr<AppDatabase> library = openDb(QString::fromStdString(foreignPath));
        // openDb itself succeeds on a foreign file; the refusal arrives through the future of the
        // first run.
        ASSERT_NE(library, nullptr);
        EXPECT_THROW(await(library->run<void>([](Connection&) {})), ForeignDatabaseError);
        // The shared database is closed and the last reference dropped before the bytes are
        // compared, so no open connection can still affect the file.
        await(AppDatabase::closeAllShared());
        library.reset();

        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);
        file.close();
        // Opened after the byte comparison, so looking up the table names cannot influence it.
        Database inspect(foreignPath);
        EXPECT_EQ(schemaNames(inspect, "table"), (std::set<std::string>{"bookmarks"}));
    }
}
