/*
 * Runs the typed tables and companions against an in-memory database at the current schema. A
 * companion records for each column whether a value is present; Connection checks it before
 * writing and throws InvalidDataException for a missing or null required value. On the way back,
 * readRow turns result columns into typed fields and throws RowReadError for a value that does not
 * fit. The remaining tests cover how rows compare, hash and print, and how upserts, ignored
 * inserts and rowids behave.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/db/connection.hpp"
#include "engine/db/row_codec.hpp"
#include "engine/db/schema.hpp"

using namespace tarvello::app;

namespace {

class RowLayer : public ::testing::Test {
  protected:
    // Each test gets an empty database that exists only as long as its connection, so no test sees
    // rows of another. The open sequence has to run before a test body can use a table.
    RowLayer() : db(":memory:"), c(db) { runOpenSequence(db); }

    // Sets enough columns for an insert to pass. The id is left to SQLite, and captureMode and the
    // optional columns are left out so that tests can see what they become.
    CapturesCompanion take(const std::string& syncId) {
        return CapturesCompanion{.syncId = syncId,
                                 .title = "Take",
                                 .startedAt = 1000,
                                 .durationS = 1.5,
                                 .transcriptJson = "{}",
                                 .createdAt = 1000,
                                 .updatedAt = 1000};
    }
    // The name is joined into the SQL text because SQLite cannot bind a table name as a parameter.
    std::int64_t count(const std::string& table) {
        return std::get<std::int64_t>(db.select("SELECT COUNT(*) FROM " + table).at(0).values()[0]);
    }

    // Declared before the connection object built from it, because members are constructed in this
    // order and destroyed in reverse.
    Database db;
    Connection c;
    Captures captures;
};

}  // namespace

TEST_F(RowLayer, InsertWithRequiredSlotsTakesDefaults) {
    const std::int64_t id = c.insert(captures, take("a"));
    auto rows = c.selectRows(captures, "SELECT * FROM captures");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, id);
    // The companion did not mention this column, so a default fills it. The score and audio path
    // have no default and read back as empty optionals, not as zero or empty text.
    EXPECT_EQ(rows[0].captureMode, "free_speech");
    EXPECT_FALSE(rows[0].score.has_value());
    EXPECT_FALSE(rows[0].audioPath.has_value());
    EXPECT_EQ(rows[0].durationS, 1.5);
}

TEST_F(RowLayer, IntegrityFailuresNameFieldsAndWriteNothing) {
    // Two required fields are taken away at once, because the check gathers its failures into one
    // message and does not stop at the first.
    CapturesCompanion noTitle = take("a");
    noTitle.title = Value<std::string>::absent();
    noTitle.durationS = Value<double>::absent();
    try {
        c.insert(captures, noTitle);
        FAIL() << "insert passed the check";
    } catch (const InvalidDataException& e) {
        const std::string message = e.what();
        // A search backwards from position 0 can match only at the start, so this tests a prefix
        // without comparing the rest of the text.
        EXPECT_EQ(
            message.rfind(
                "Sorry, CapturesCompanion(id: Value.absent(), syncId: Value(a), title: Value.absent()", 0),
            0u)
            << message;
        const std::string tail =
            " cannot be used for that because: \n"
            "\u2022 title: This value was required, but isn't present\n"
            "\u2022 durationS: This value was required, but isn't present\n";
        EXPECT_EQ(message.substr(message.size() - tail.size()), tail);
        EXPECT_EQ(e.toString().rfind("InvalidDataException: Sorry, ", 0), 0u);
    }
    // The check runs before the INSERT, so a refused companion leaves no partial row.
    EXPECT_EQ(count("captures"), 0);

    const std::string notNullable = std::string("\u2022 title: ") + kNotNullableMessage + "\n";
    // A present null in a non-nullable column fails in an insert and in an update alike.
    Insertable withNull{"CapturesCompanion(title: Value(null))", {{"title", SqlValue{}}}};
    // The title slot of the typed companion is a Value of std::string and cannot hold a null, so
    // the case goes through the overload that takes table info and raw column values.
    EXPECT_THROW(c.insert(captures.info(), withNull), InvalidDataException);
    try {
        // An update does not demand the columns that are absent, so the null title is the failure
        // it reports.
        c.update(captures.info(), withNull);
        FAIL();
    } catch (const InvalidDataException& e) {
        EXPECT_NE(std::string(e.what()).find(notNullable), std::string::npos);
    }
    // A null in a nullable column is written as NULL.
    c.insert(captures, take("c"));
    CapturesCompanion nullScore;
    // An empty optional inside the slot is a present NULL and differs from an absent slot, so the
    // column is written. The returned 1 is the number of rows changed.
    nullScore.score = std::optional<std::int64_t>();
    EXPECT_EQ(c.update(captures, nullScore, "sync_id = ?", {std::string("c")}), 1);
}

TEST_F(RowLayer, EmptyUpdateRunsNothing) {
    c.insert(captures, take("a"));
    // Empties the record of changes, so the entry of the insert above cannot be taken for one made
    // by the update.
    c.takeChanges();
    // With no column present there is nothing to set, so the update returns 0 and reports no
    // change, although a row exists that it would have matched.
    EXPECT_EQ(c.update(captures, CapturesCompanion{}), 0);
    EXPECT_TRUE(c.takeChanges().empty());
}

TEST_F(RowLayer, ReadConversionsFollowColumnTypes) {
    struct Case {
        const char* name;
        // Holds only the first four columns of the query; the loop below adds the others, so the
        // cases differ in id and started_at.
        std::string sql;
        bool fails;
    };
    const std::vector<Case> cases{
        {"real truncated toward zero", "SELECT 1 AS id, 's' AS sync_id, 't' AS title, -2.9 AS started_at",
         false},
        {"text holding an integer", "SELECT '7' AS id, 's' AS sync_id, 't' AS title, 3 AS started_at", false},
        {"text not an integer", "SELECT 'x7' AS id, 's' AS sync_id, 't' AS title, 3 AS started_at", true},
        {"null in a required column", "SELECT NULL AS id, 's' AS sync_id, 't' AS title, 3 AS started_at",
         true},
        {"text in a real column", "SELECT 1 AS id, 's' AS sync_id, 't' AS title, 3 AS started_at", true},
    };
    for (const Case& k : cases) {
        // One case needs text in duration_s and is picked by its name, so a renamed case must be
        // changed here as well.
        const std::string real = std::string(k.name) == "text in a real column" ? "'abc'" : "2";
        // The values are constants and not table columns, so SQLite applies no column affinity and
        // hands each over in the type it is written in. What is tested is therefore the conversion
        // in the row reader alone.
        const std::string sql =
            k.sql + ", " + real +
            " AS duration_s, NULL AS score, NULL AS audio_path, "
            "'{}' AS transcript_json, NULL AS workspace_id, NULL AS l1_code, NULL AS l2_code, "
            "'m' AS capture_mode, 42 AS source_mode, 1 AS created_at, 1 AS updated_at, "
            "NULL AS deleted_at, NULL AS synced_at";
        if (k.fails) {
            EXPECT_THROW(c.selectRows(captures, sql), RowReadError) << k.name;
            continue;
        }
        auto rows = c.selectRows(captures, sql);
        ASSERT_EQ(rows.size(), 1u) << k.name;
        EXPECT_EQ(rows[0].sourceMode, std::optional<std::string>("42")) << "integer read as text";
        EXPECT_EQ(rows[0].durationS, 2.0) << "integer read as real";
    }
    // Repeats the first case to check its value: -2.9 loses its fraction and gives -2, where
    // rounding down would give -3.
    EXPECT_EQ(
        c.selectRows(captures,
                     cases[0].sql +
                         ", 2 AS duration_s, NULL AS score, NULL AS audio_path, '{}' AS "
                         "transcript_json, NULL AS workspace_id, NULL AS l1_code, NULL AS l2_code, 'm' AS "
                         "capture_mode, NULL AS source_mode, 1 AS created_at, 1 AS updated_at, NULL AS "
                         "deleted_at, NULL AS synced_at")[0]
            .startedAt,
        -2);
}

TEST_F(RowLayer, PrefixedReadsFindJoinedColumns) {
    const std::int64_t id = c.insert(captures, take("a"));
    c.insert(WordOccurrences(), WordOccurrencesCompanion{.syncId = "w",
                                                         .captureId = id,
                                                         .wordIndex = 0,
                                                         .l2Code = "fr",
                                                         .token = "Bon",
                                                         .tokenNorm = "bon",
                                                         .expectedIpa = "bɔ̃",
                                                         .expectedIpaNorm = "bɔ̃",
                                                         .captureStartedAt = 1000,
                                                         .createdAt = 1,
                                                         .updatedAt = 1});
    std::string select = "SELECT ";
    // Both tables have columns such as sync_id and created_at, so each column of captures gets an
    // alias with the table name in front, as in "captures.sync_id". Reading with the prefix looks
    // for these names.
    for (const auto& col : CapturesRow::tableInfo().columns)
        select += "\"captures\".\"" + col.name + "\" AS \"captures." + col.name + "\", ";
    // The last column has no comma after it, which closes the list the loop left open.
    select +=
        "\"word_occurrences\".\"token\" AS token FROM captures JOIN word_occurrences ON capture_id = "
        "captures.id";
    auto result = db.select(select);
    ASSERT_EQ(result.size(), 1u);
    const CapturesRow row = captures.readRow(result[0], "captures");
    EXPECT_EQ(row.id, id);
    EXPECT_EQ(std::get<std::string>(result[0].at("token")), "Bon");
    // Without the prefix the reader looks for plain names such as id, and this result has only
    // token under a plain name.
    EXPECT_THROW(captures.readRow(result[0]), RowReadError);
}

TEST_F(RowLayer, RowFormsEqualityHashAndJson) {
    c.insert(captures, take("a"));
    // The row is read twice, so the comparison is between two separate objects with equal values.
    auto first = c.selectRows(captures, "SELECT * FROM captures")[0];
    auto second = c.selectRows(captures, "SELECT * FROM captures")[0];
    EXPECT_EQ(first, second);
    // Equal rows must have equal hashes, or a hash container would miss them. The test does not
    // ask that different rows hash differently.
    EXPECT_EQ(rowHash(first), rowHash(second));
    second.title = "Other";
    EXPECT_NE(first, second);

    const auto values = rowColumnValues(first);
    // The table has 17 columns. Without the eight null ones, such as score, audio_path and
    // synced_at, 9 are left.
    EXPECT_EQ(values.size(), 9u);  // the eight null optional columns are left out
    for (const auto& [name, v] : values) EXPECT_NE(name, "deleted_at");

    const auto json = rowJson(first);
    // Unlike the column values above, the JSON form keeps null columns as keys, so all 17 are
    // there. It uses the SQL names, while the text form below uses the field names.
    ASSERT_EQ(json.size(), 17u);
    EXPECT_EQ(json.begin().key(), "id");
    EXPECT_TRUE(json.at("score").is_null());
    EXPECT_EQ(json.at("sync_id"), "a");
    EXPECT_EQ(
        rowText(first).rfind(
            "CapturesRow(id: 1, syncId: a, title: Take, startedAt: 1000, durationS: 1.5, score: null", 0),
        0u);

    CapturesRow nanRow = first;
    nanRow.durationS = std::nan("");
    // NaN is not equal to itself, and the row comparison follows that, so a row holding one
    // differs even from itself.
    EXPECT_NE(nanRow, nanRow);
}

TEST_F(RowLayer, UpsertReturningAndIgnore) {
    ErrorEntries errors;
    auto entry = [](const std::string& syncId, std::int64_t createdAt) {
        return ErrorEntriesCompanion{.syncId = syncId,
                                     .kind = "pronunciation",
                                     .token = "bon",
                                     .severity = "high",
                                     .summary = "ɔ̃",
                                     .details = "{}",
                                     .timeBucket = 5,
                                     .createdAt = createdAt,
                                     .updatedAt = createdAt};
    };
    // SQLite calls the row that could not be inserted excluded, so a table aliased to that name
    // can refer to its values in the update.
    const auto excluded = errors.aliased("excluded");
    // The first list is the conflict target, for which SQLite needs a matching unique index. Both
    // entries agree in these four columns, so the second insert becomes an update of the first
    // row.
    const Upsert upsert{
        {"kind", "token", "summary", "time_bucket"},
        errorEntriesCustom(SqlExpression{"\"count\" + 1"}, excluded.ref("created_at"), SqlExpression{"NULL"},
                           SqlExpression{"\"target_notation_stamp\""})};
    c.insert(errors, entry("e1", 10), InsertMode::Insert, upsert);
    // Returns the stored row after the update. Its count goes from 1 to 2 and updatedAt becomes 20
    // from the second entry, while syncId e1 and createdAt 10 stay, as the update does not set
    // them.
    auto row = c.insertReturning(errors, entry("e2", 20), InsertMode::Insert, upsert);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->count, 2);
    EXPECT_EQ(row->updatedAt, 20);
    EXPECT_EQ(row->syncId, "e1");
    EXPECT_EQ(row->createdAt, 10);

    StreakProtectedDays days;
    auto day = StreakProtectedDaysCompanion{.syncId = "streak-x",
                                            .accountId = "guest",
                                            .l2Code = "fr",
                                            .localDay = "2026-01-02",
                                            .sourceEventId = "x",
                                            .createdAt = 1,
                                            .updatedAt = 1};
    // The same companion is inserted twice. The first call writes and returns a row; the second
    // meets the existing day, and the conflict is passed over without an exception.
    EXPECT_TRUE(c.insertReturning(days, day, InsertMode::InsertOrIgnore));
    EXPECT_FALSE(c.insertReturning(days, day, InsertMode::InsertOrIgnore))
        << "an ignored insert returns no row";
}

TEST_F(RowLayer, CompanionsCarryRowidOnlyForTextKeys) {
    AppPreferencesCompanion pref{
        .key = "k", .syncId = "preference:k", .valueJson = "1", .createdAt = 1, .updatedAt = 1};
    // This table has a text key, so its rowid is a separate hidden column that can be given a
    // value. With an integer primary key the rowid would be the key itself.
    pref.rowid = 99;
    c.insert(AppPreferences(), pref);
    EXPECT_EQ(std::get<std::int64_t>(db.select("SELECT rowid FROM app_preferences").at(0).values()[0]), 99);
    // The rowid comes after the declared columns, so it does not shift the order of the others.
    EXPECT_EQ(companionColumnValues(pref).back().first, "rowid");
    EXPECT_EQ(companionText(UsageEventsCompanion{}).find("rowid"), std::string::npos);
}
