/*
 * Pins the declared database schema twice over: first as plain data (generated SQL, entity counts,
 * primary keys, insert requirements), then as SQLite holds it after runOpenSequence has filled a
 * new file. The first three tests open no database; the last two each create one in a temporary
 * directory and read sqlite_master, index columns and query plans back. Texts and counts are
 * literals, so a new table, index, trigger or captures column has to be entered here together with
 * its declaration.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "db_test_support.hpp"
#include "engine/db/rows.hpp"
#include "engine/db/schema.hpp"

using namespace tarvello::app;
using namespace tarvello::app::testing;

TEST(TableDeclaration, CreateTextsAreExact) {
    // The comparison is exact down to column order and spacing, so moving a field in the
    // declaration fails here even when the table would behave the same.
    EXPECT_EQ(
        CapturesRow::tableInfo().createTableSql(),
        R"(CREATE TABLE IF NOT EXISTS "captures" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "sync_id" TEXT NOT NULL UNIQUE, "title" TEXT NOT NULL, "started_at" INTEGER NOT NULL, "duration_s" REAL NOT NULL, "score" INTEGER, "audio_path" TEXT, "transcript_json" TEXT NOT NULL, "workspace_id" TEXT, "l1_code" TEXT, "l2_code" TEXT, "capture_mode" TEXT NOT NULL DEFAULT 'free_speech', "source_mode" TEXT, "created_at" INTEGER NOT NULL, "updated_at" INTEGER NOT NULL, "deleted_at" INTEGER, "synced_at" INTEGER);)");
    // The closing parenthesis before ON DELETE already ends a token, so SQLite needs no space
    // there; the text is still compared as it stands.
    EXPECT_EQ(
        WordOccurrencesRow::tableInfo().createTableSql(),
        R"(CREATE TABLE IF NOT EXISTS "word_occurrences" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "sync_id" TEXT NOT NULL UNIQUE, "workspace_id" TEXT, "capture_id" INTEGER NOT NULL REFERENCES captures(id)ON DELETE CASCADE, "word_index" INTEGER NOT NULL, "l1_code" TEXT, "l2_code" TEXT NOT NULL, "token" TEXT NOT NULL, "token_norm" TEXT NOT NULL, "expected_ipa" TEXT NOT NULL, "expected_ipa_norm" TEXT NOT NULL, "actual_ipa" TEXT, "score" INTEGER, "start_ms" INTEGER, "end_ms" INTEGER, "has_accent_error" INTEGER NOT NULL DEFAULT 0, "has_stress_error" INTEGER NOT NULL DEFAULT 0, "failed_phonemes_json" TEXT NOT NULL DEFAULT '[]', "capture_started_at" INTEGER NOT NULL, "created_at" INTEGER NOT NULL, "updated_at" INTEGER NOT NULL, "deleted_at" INTEGER, "synced_at" INTEGER, "target_notation_stamp" TEXT, UNIQUE(capture_id, word_index));)");
    // The added column is nullable and has no default. SQLite refuses to add a NOT NULL column
    // without a non-null default, so a table that exists already can take this one.
    EXPECT_EQ(WordOccurrencesRow::tableInfo().addColumnSql("target_notation_stamp"),
              R"(ALTER TABLE "word_occurrences" ADD COLUMN "target_notation_stamp" TEXT;)");
}

TEST(TableDeclaration, EntitiesCountsAndKeys) {
    int tables = 0, indexes = 0, triggers = 0, unique = 0;
    for (const SchemaEntity& e : allSchemaEntities()) {
        (e.kind == EntityKind::Table ? tables : e.kind == EntityKind::Index ? indexes : triggers)++;
        // Searching backwards from position 0 can match at the very start alone, which makes this
        // a prefix test. A unique index is counted in both `indexes` and `unique`.
        if (e.createSql.rfind("CREATE UNIQUE INDEX", 0) == 0) ++unique;
    }
    EXPECT_EQ(tables, 21);
    EXPECT_EQ(indexes, 35);
    EXPECT_EQ(triggers, 6);
    EXPECT_EQ(unique, 1);
    // Both ends of the list are pinned too, so an entity put before the first or after the last
    // one is noticed by name as well as by count.
    EXPECT_EQ(allSchemaEntities().front().name, "captures");
    EXPECT_EQ(allSchemaEntities().back().name, "capture_slots_delete");
    // Vectors compare in order, so the sequence of the key columns is checked and not just their
    // presence.
    EXPECT_EQ(CoachingCacheData::tableInfo().primaryKey(),
              (std::vector<std::string>{"l2_code", "l1_code", "reader_code", "token_norm",
                                        "expected_ipa_norm", "target_phone", "source", "content_version"}));
    EXPECT_EQ(AppPreference::tableInfo().primaryKey(), std::vector<std::string>{"key"});
    EXPECT_EQ(CapturesRow::tableInfo().columns.size(), 17u);
    EXPECT_EQ(WordRepairAttemptsRow::tableInfo().columns.size(), 26u);
}

TEST(TableDeclaration, RequiredOnInsertFollowsConstraints) {
    std::vector<std::string> required, optionalNullable;
    // A column must be given on insert when it is NOT NULL and the database can't fill it in. Of
    // the 17 columns of captures that leaves seven: `id` is NOT NULL but numbered by SQLite, and
    // `capture_mode` has a default. The list holds field names such as syncId, while column()
    // below looks up by SQL name.
    for (const ColumnInfo& c : CapturesRow::tableInfo().columns)
        if (c.requiredOnInsert()) required.push_back(c.field);
    EXPECT_EQ(required, (std::vector<std::string>{"syncId", "title", "startedAt", "durationS",
                                                  "transcriptJson", "createdAt", "updatedAt"}));
    const ColumnInfo* mode = CapturesRow::tableInfo().column("capture_mode");
    // Asserted rather than expected, because the next lines dereference the pointer.
    ASSERT_TRUE(mode);
    EXPECT_FALSE(mode->nullable());
    EXPECT_FALSE(mode->requiredOnInsert());
    EXPECT_TRUE(CapturesRow::tableInfo().column("score")->nullable());
}

TEST(TableDeclaration, NewFileStoresEveryDeclaration) {
    QTemporaryDir dir{tempRoot()};
    const std::string path = dir.filePath("fresh.sqlite").toStdString();
    {
        // The inner scope ends the first connection, so the checks below read the schema back from
        // the file through a second one, which does not run the open sequence again.
        Database db(path);
        runOpenSequence(db);
    }
    Database db(path);
    EXPECT_EQ(db.userVersion(), schemaVersion);
    EXPECT_EQ(schemaNames(db, "table").size(), 21u);
    std::set<std::string> indexNames;
    // SQLite makes indexes of its own for UNIQUE and some PRIMARY KEY constraints and stores NULL
    // as their sql. Without this condition they would be counted along with the 35 declared ones.
    for (const auto& r : db.select("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"))
        indexNames.insert(std::get<std::string>(r.values()[0]));
    EXPECT_EQ(indexNames.size(), 35u);
    EXPECT_EQ(indexNames.count("reward_transactions_sync_id_idx"), 0u);
    for (const SchemaEntity& e : allSchemaEntities()) {
        auto rows = db.select("SELECT sql FROM sqlite_master WHERE name = ?", {e.name});
        ASSERT_EQ(rows.size(), 1u) << e.name;
        std::string expected = e.createSql;
        if (e.kind == EntityKind::Table) {  // SQLite keeps the text without IF NOT EXISTS and the semicolon
            // The text is cut by length, 27 characters, without looking at them, so it relies on
            // each table text beginning with exactly this prefix. Index and trigger texts are
            // compared as declared.
            expected.replace(0, std::string("CREATE TABLE IF NOT EXISTS ").size(), "CREATE TABLE ");
            expected.pop_back();
        }
        EXPECT_EQ(std::get<std::string>(rows[0].values()[0]), expected) << e.name;
    }
}

// A take's columns after its analysis sit behind the analysis's overflow pages: the day index holds
// every other column, so a day chart or an activity count never reads the table (a column added to
// the table but not to the index would bring those reads back). The notation check of every library
// open reads one index too.
TEST(TableDeclaration, TheReadsOfAScreenOpenAreAnsweredFromIndexes) {
    // An empty database is enough here: EXPLAIN QUERY PLAN reports how a statement would be
    // answered without running it.
    QTemporaryDir dir{tempRoot()};
    Database db(dir.filePath("fresh.sqlite").toStdString());
    runOpenSequence(db);
    std::set<std::string> wanted;
    // Taking the wanted set from the declaration means a new captures column is expected in both
    // indexes at once.
    for (const ColumnInfo& c : CapturesRow::tableInfo().columns)
        if (c.name != "transcript_json") wanted.insert(c.name);
    for (const char* index : {"captures_day_idx", "captures_history_idx"}) {
        std::set<std::string> indexed;
        for (const auto& r : db.select(std::string("SELECT name FROM pragma_index_info('") + index + "')"))
            indexed.insert(std::get<std::string>(r.values()[0]));
        EXPECT_EQ(indexed, wanted) << index;
    }
    // The reads every screen open makes, each answered from an index alone.
    const struct {
        const char* sql;
        // SQLite writes COVERING INDEX in a plan when the index alone supplies the columns; a
        // plain USING INDEX would mean that table rows are fetched as well.
        const char* index;
    } reads[] = {
        {"SELECT id, title, started_at, duration_s, score, l2_code FROM captures WHERE deleted_at IS NULL "
         "AND started_at >= 0 AND workspace_id = 'fr' ORDER BY started_at DESC, id DESC",
         "COVERING INDEX captures_day_idx"},
        // History's list: every workspace's takes of its window.
        {"SELECT id, sync_id, title, started_at, duration_s, score, audio_path, workspace_id, l1_code, "
         "l2_code, capture_mode, source_mode, created_at, updated_at, deleted_at, synced_at FROM captures "
         "WHERE deleted_at IS NULL AND started_at >= 0 ORDER BY started_at DESC, id DESC",
         "COVERING INDEX captures_history_idx"},
        {"SELECT DISTINCT l2_code, target_notation_stamp FROM error_entries WHERE kind = 'accent' AND "
         "deleted_at IS NULL AND l2_code IS NOT NULL",
         "COVERING INDEX error_entries_notation_idx"},
    };
    for (const auto& read : reads) {
        // A plan can have several rows, so their details are joined and searched as one text. An
        // additional step, such as a sort, would not fail the check.
        std::string plan;
        for (const auto& r : db.select(std::string("EXPLAIN QUERY PLAN ") + read.sql))
            plan += std::get<std::string>(r.at("detail")) + "\n";
        EXPECT_NE(plan.find(read.index), std::string::npos) << read.sql << "\n" << plan;
    }
}
