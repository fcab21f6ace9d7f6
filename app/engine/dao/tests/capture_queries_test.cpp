/*
 * Checks which takes and word rows the capture queries return, in what order, and how they group,
 * average and score them. Most tests plant takes with add(), which stores a take and then its word
 * rows, and compare the returned ids with those of the stored takes. Start times are set relative
 * to now_, often exactly on a window's edge and one millisecond outside it. Takes that a filter
 * must drop are usually given the newest start time, so a missing filter shows at once. Two tests
 * near the end run on the plain DaoTest fixture to exercise the default word row builder.
 */
#include <QTimeZone>

#include "dao_fixture.hpp"
#include "engine/dao/captures_dao.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/dao/practice_calendar.hpp"

namespace tarvello::app::testing {
namespace {

using nlohmann::ordered_json;

// A fixed 24 hours, used for the windows of seven and thirty days. The calendar test goes through
// QTimeZone instead, because a local day can be 23 or 25 hours long.
constexpr std::int64_t kDay = 86'400'000;

// Word rows from a "words" array of {"text", "expected_ipa"} objects.
std::vector<BuiltWordOccurrence> wordRows(const Capture& c) {
    std::vector<BuiltWordOccurrence> out;
    // With exceptions off, malformed text parses to a discarded value. That is not an object, so
    // the next line returns no rows instead of throwing.
    const auto json = ordered_json::parse(c.transcriptJson, nullptr, false);
    if (!c.id || !json.is_object()) return out;
    std::int64_t i = 0;
    // A missing "words" key falls back to an empty array, so the default transcript "{}" gives a
    // take without word rows.
    for (const auto& w : json.value("words", ordered_json::array())) {
        BuiltWordOccurrence row;
        row.captureId = *c.id;
        row.wordIndex = i++;
        row.workspaceId = c.workspaceId;
        row.l2Code = c.l2Code.value_or("");
        row.token = w.value("text", "");
        // The normalised columns are plain copies here, so a test must store words and IPA that
        // are already in normal form if a normalised query is to find them.
        row.tokenNorm = row.token;
        row.expectedIpa = w.value("expected_ipa", "");
        row.expectedIpaNorm = row.expectedIpa;
        row.captureStartedAtMs = c.startedAt.toMSecsSinceEpoch();
        out.push_back(row);
    }
    return out;
}

// Replaces the DAO's word row builder with wordRows, which keeps these tests independent of how a
// real analysis is read and scored.
class CaptureQueriesTest : public DaoTest {
  protected:
    void SetUp() override {
        DaoTest::SetUp();
        dao().setWordRowBuilder(wordRows);
    }
    CapturesDao& dao() { return db_->capturesDao(); }
    // Stores a valid en-US take after edit has changed the defaults it cares about. The returned
    // capture is the stored one, so its id can be dereferenced.
    Capture add(std::int64_t startedAtMs, std::function<void(Capture&)> edit = {}) {
        Capture c;
        c.title = "Take";
        c.startedAt = QDateTime::fromMSecsSinceEpoch(startedAtMs, Qt::UTC);
        c.durationS = 1;
        c.transcriptJson = "{}";
        c.l2Code = "en-US";
        c.workspaceId = "en-us";
        if (edit) edit(c);
        Capture stored = await(dao().addCapture(c));
        // This has to follow addCapture and use its result: wordRows returns nothing for a capture
        // without an id.
        await(dao().addWordOccurrencesForCapture(stored));
        return stored;
    }
    // Dereferences each id unchecked, so it is meant for takes that came back from the database.
    static std::vector<std::int64_t> ids(const std::vector<Capture>& takes) {
        std::vector<std::int64_t> out;
        for (const Capture& t : takes) out.push_back(*t.id);
        return out;
    }
    void execute(const std::string& sql) {
        await(db_->run<void>([sql](Connection& c) { c.execute(sql); }));
    }
    void clearTakes() {
        // Word rows hold the ids of takes, so they are removed before the takes themselves.
        execute("DELETE FROM word_occurrences");
        execute("DELETE FROM captures");
    }
};

TEST_F(CaptureQueriesTest, SourceListsHoldTheTwentyNewestLiveTakesOfTheTrimmedSource) {
    std::vector<std::int64_t> expected;
    // Inserting at the front leaves the ids in descending order, the order expected for takes that
    // share one start time.
    for (int i = 0; i < 22; ++i)
        expected.insert(expected.begin(),
                        *add(now_ - 1000, [](Capture& c) { c.sourceMode = "script-1"; }).id);
    // This take and the two after it start a second later than the 22 above. Each would head the
    // list if the filter on deletion, source or workspace let it through.
    const Capture deleted = add(now_, [](Capture& c) { c.sourceMode = "script-1"; });
    await(dao().deleteCapture(deleted));
    add(now_, [](Capture& c) { c.sourceMode = "script-2"; });
    add(now_, [](Capture& c) {
        c.sourceMode = "script-1";
        c.workspaceId = "fr-fr";
    });

    // Equal start times: the higher id first.
    const auto takes = await(dao().queryCapturesForSourceMode(" script-1 ", std::string("en-us")));
    // Dropping the tail removes the two lowest ids, which are the first two takes added, and
    // leaves the twenty newest.
    expected.resize(20);
    EXPECT_EQ(ids(takes), expected);
    EXPECT_TRUE(await(dao().queryCapturesForSourceMode("  ", std::nullopt)).empty());
    // A blank workspace applies no filter; a padded one is compared as given and matches nothing.
    EXPECT_EQ(await(dao().queryCapturesForSourceMode("script-1", std::string(" "))).size(), 20u);
    EXPECT_TRUE(await(dao().queryCapturesForSourceMode("script-1", std::string(" en-us"))).empty());
}

// Only a take applied from the server carries a sync stamp: it is the one from another device.
TEST_F(CaptureQueriesTest, ATakeAppliedFromTheServerIsMarkedAsFromAnotherDevice) {
    const Capture here = add(now_ - 2000);
    const Capture pulled = add(now_ - 1000);
    // Raw SQL sets the sync stamp because add() stores a take as if it were recorded here. The
    // later start time of this take fixes its place as second in the oldest-first list below.
    execute("UPDATE captures SET synced_at = 5, audio_path = NULL WHERE id = " + std::to_string(*pulled.id));
    const auto takes = await(dao().queryCapturesForPatterns(
                                 "en-US", QDateTime::fromMSecsSinceEpoch(now_, Qt::UTC), std::nullopt))
                           .takes;
    ASSERT_EQ(ids(takes), (std::vector<std::int64_t>{*here.id, *pulled.id}));
    EXPECT_FALSE(takes[0].fromAnotherDevice);
    EXPECT_TRUE(takes[1].fromAnotherDevice);
}

TEST_F(CaptureQueriesTest, PatternTakesAreTheLastThirtyDaysOfFreeSpeechOldestFirst) {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(now_, Qt::UTC);
    // Exactly thirty days old is still inside the window; the next take, one millisecond older, is
    // outside it.
    const auto edge = add(now_ - 30 * kDay);
    add(now_ - 30 * kDay - 1);
    const auto newer = add(now_ - kDay);
    // Two takes with the same start time pin the tie-break: the lower id comes first here, the
    // reverse of the source lists.
    const auto tieLow = add(now_ - 2 * kDay);
    const auto tieHigh = add(now_ - 2 * kDay);
    add(now_, [](Capture& c) { c.captureMode = CaptureMode::scriptReading; });
    add(now_, [](Capture& c) { c.l2Code = "fr-FR"; });

    EXPECT_EQ(ids(await(dao().queryCapturesForPatterns(" en-US ", now, std::nullopt)).takes),
              (std::vector<std::int64_t>{*edge.id, *tieLow.id, *tieHigh.id, *newer.id}));
    // A blank language applies no filter, so the fr-FR take joins the four above and makes five.
    // The script reading stays out either way.
    EXPECT_EQ(await(dao().queryCapturesForPatterns("", now, std::nullopt)).takes.size(), 5u);
}

// A miner that holds what a take's analysis gave is not read the analysis again, until the take
// changes.
TEST_F(CaptureQueriesTest, PatternTakesAlreadyMinedComeWithoutTheirAnalysisUntilTheyChange) {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(now_, Qt::UTC);
    const auto mined = add(now_ - 2 * kDay, [](Capture& c) { c.transcriptJson = R"({"note":"a"})"; });
    const auto fresh = add(now_ - kDay, [](Capture& c) { c.transcriptJson = R"({"note":"b"})"; });
    const PatternTakes first = await(dao().queryCapturesForPatterns("en-US", now, std::nullopt));
    ASSERT_EQ(first.stamps.size(), 2u);
    // Only the first take's stamp is handed over, so the second counts as not yet mined and must
    // still arrive with its analysis.
    auto known =
        std::make_shared<PatternTakeStamps>(PatternTakeStamps{{*mined.id, first.stamps.at(*mined.id)}});

    const PatternTakes second = await(dao().queryCapturesForPatterns("en-US", now, std::nullopt, known));
    ASSERT_EQ(ids(second.takes), (std::vector<std::int64_t>{*mined.id, *fresh.id}));
    // A known take stays in the list with an empty transcript, and its stamp is still reported. An
    // empty text here therefore means "not read again", not "no analysis".
    EXPECT_EQ(second.takes[0].transcriptJson, "");
    EXPECT_EQ(second.takes[1].transcriptJson, R"({"note":"b"})");
    EXPECT_EQ(second.stamps, first.stamps);

    // The text and updated_at change together while known keeps the old stamp. The stamp no longer
    // matches, so the next query has to return the new analysis.
    execute(
        "UPDATE captures SET transcript_json = '{\"note\":\"c\"}', updated_at = updated_at + 1 WHERE id = " +
        std::to_string(*mined.id));
    const PatternTakes changed = await(dao().queryCapturesForPatterns("en-US", now, std::nullopt, known));
    EXPECT_EQ(changed.takes[0].transcriptJson, R"({"note":"c"})");
}

// Local calendar days through the zone's rules, including days with a clock change.
TEST_F(CaptureQueriesTest, DayGroupsFollowTheLocalCalendarOfTheZone) {
    struct Case {
        const char* zone;
        const char* nowLocal;    // the reference time, local
        const char* takesLocal;  // local start times, newest first
        // Counts the days before today: 1 covers today and yesterday. In the first case the window
        // opens at 00:00 on 3 March, so the take of 2 March at 23:59 is left out.
        int days;
        const char* keys;  // expected day keys, newest first, with take counts
    };
    const Case cases[] = {
        // 23:30 on 3 March in New York is 4 March in UTC, and still filed under 3 March.
        {"America/New_York", "2024-03-04T10:00:00",
         "2024-03-04T08:00:00,2024-03-03T23:30:00,2024-03-02T23:59:00", 1, "2024-03-04:1,2024-03-03:1"},
        // Berlin moves to summer time on 31 March: the window still starts at local midnight.
        {"Europe/Berlin", "2024-04-01T00:30:00",
         "2024-04-01T00:10:00,2024-03-31T00:00:00,2024-03-30T23:59:00", 1, "2024-04-01:1,2024-03-31:1"},
        // 0 days: since local midnight today.
        {"Asia/Tokyo", "2024-06-10T09:00:00", "2024-06-10T00:00:00,2024-06-09T23:59:59", 0, "2024-06-10:1"},
        // New York's autumn change makes 3 November 25 hours long.
        {"America/New_York", "2024-11-04T01:00:00",
         "2024-11-03T23:00:00,2024-11-03T01:30:00,2024-11-03T00:10:00", 1, "2024-11-03:3"},
        // Kathmandu's midnight falls on a quarter hour; takes on both sides of two midnights.
        {"Asia/Kathmandu", "2024-06-12T12:00:00",
         "2024-06-12T00:00:00,2024-06-11T23:59:59,2024-06-11T00:00:00,2024-06-10T23:59:00,"
         "2024-06-10T12:00:00",
         2, "2024-06-12:1,2024-06-11:2,2024-06-10:2"},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.zone);
        // The cases share one database, so takes left from the previous zone could be counted in
        // this one.
        clearTakes();
        const QTimeZone zone(tc.zone);
        ASSERT_TRUE(zone.isValid());
        // Reads the date from the first ten characters and the time after the "T", as wall-clock
        // time in the zone. 01:30 on 3 November 2024 happens twice in New York, but both instants
        // belong to the same day, so the expected count does not depend on which one is chosen.
        auto local = [&](const QString& text) {
            return QDateTime(QDate::fromString(text.left(10), Qt::ISODate),
                             QTime::fromString(text.mid(11), Qt::ISODate), zone);
        };
        for (const QString& t : QString(tc.takesLocal).split(','))
            add(local(t).toMSecsSinceEpoch(), [](Capture& c) { c.transcriptJson = R"({"words": []})"; });
        // The list read without analyses (History's) files the same takes under the same days.
        for (const bool withAnalyses : {true, false}) {
            SCOPED_TRACE(withAnalyses);
            std::string keys;
            for (const CaptureDay& day : await(dao().queryCapturesGroupedByDay(
                     tc.days, local(tc.nowLocal), std::nullopt, zone, withAnalyses))) {
                // A day's key is its local date written as midnight UTC, so date() gives the local
                // date without another zone conversion, which could shift it by a day.
                EXPECT_EQ(day.day.timeSpec(), Qt::UTC);
                EXPECT_EQ(day.day.time(), QTime(0, 0));
                // Joining the days into one string such as "2024-03-04:1,2024-03-03:1" checks
                // their order, dates and take counts in a single comparison.
                if (!keys.empty()) keys += ',';
                keys += day.day.date().toString(Qt::ISODate).toStdString();
                keys += ':';
                keys += std::to_string(day.captures.size());
                for (const Capture& take : day.captures) {
                    EXPECT_EQ(localCalendarDate(take.startedAt, zone), day.day.date());
                    EXPECT_EQ(take.transcriptJson, withAnalyses ? R"({"words": []})" : "");
                }
            }
            EXPECT_EQ(keys, tc.keys);
        }
    }
}

TEST_F(CaptureQueriesTest, WeeklyAverageCountsScoredLiveTakesOfSevenDays) {
    // With no scored take there is no average at all, which differs from an average of 0.
    EXPECT_EQ(await(dao().queryAvgScore(std::nullopt)), std::nullopt);
    // Exactly seven days old still counts. The query is given no time, so this edge holds only
    // while the DAO's clock stands at now_. The zero one millisecond earlier would pull the
    // average down noticeably if it were let in.
    add(now_ - 7 * kDay, [](Capture& c) { c.score = 60; });
    add(now_ - 7 * kDay - 1, [](Capture& c) { c.score = 0; });
    add(now_, [](Capture& c) { c.score = 91; });
    // A take without a score must be skipped rather than counted as zero.
    add(now_, [](Capture& c) { c.score.reset(); });
    const auto deleted = add(now_, [](Capture& c) { c.score = 5; });
    await(dao().deleteCapture(deleted));
    add(now_, [](Capture& c) {
        c.score = 10;
        c.workspaceId = "fr-fr";
    });
    // (60 + 91) / 2 = 75.5. Without the workspace filter the French take's 10 joins in, giving (60
    // + 91 + 10) / 3, about 53.67.
    EXPECT_DOUBLE_EQ(*await(dao().queryAvgScore(std::string("en-us"))), 75.5);
    EXPECT_NEAR(*await(dao().queryAvgScore(std::nullopt)), 161.0 / 3, 1e-9);
}

TEST_F(CaptureQueriesTest, PracticeStatsGroupLiveTakesBySourceUnderTheTrimmedId) {
    add(now_ - 5000, [](Capture& c) { c.sourceMode = "poem"; });
    add(now_ - 1000, [](Capture& c) { c.sourceMode = "poem"; });
    add(now_ - 9000, [](Capture& c) { c.sourceMode = " poem"; });
    // A blank source and a missing one must not create entries of their own, hence the single
    // entry expected below.
    add(now_, [](Capture& c) { c.sourceMode = "  "; });
    add(now_, [](Capture& c) { c.sourceMode.reset(); });
    add(now_, [](Capture& c) {
        c.sourceMode = "poem";
        c.l2Code = "fr-FR";
    });
    // Padded language and workspace filters are trimmed by this query, unlike the workspace given
    // to queryCapturesForSourceMode, where " en-us" matches nothing.
    const auto stats =
        await(dao().queryPracticeStatsBySourceMode(std::string(" en-US "), std::string(" en-us ")));
    ASSERT_EQ(stats.size(), 1u);
    // Groups are met in source order: " poem" before "poem", so "poem" is met last and wins.
    EXPECT_EQ(stats.at("poem"),
              (ScriptPracticeStat{2, QDateTime::fromMSecsSinceEpoch(now_ - 1000, Qt::UTC)}));
}

TEST_F(CaptureQueriesTest, WordHistoryLeavesOutDrillsDeletedAndExcludedTakes) {
    // Returns an edit for add() that gives the take one word, "hello", with the given IPA. The
    // closure keeps only the pointer, which is fine for the string literals passed here.
    auto words = [](const char* ipa) {
        return std::function<void(Capture&)>([ipa](Capture& c) {
            c.transcriptJson = ordered_json{{"words", {{{"text", "hello"}, {"expected_ipa", ipa}}}}}.dump();
            c.audioPath = "/a.wav";
        });
    };
    const auto older = add(now_ - 2000, words("h\u0259lo\u028A"));
    const auto newer = add(now_ - 1000, words("h\u0259lo\u028A"));
    // Starts between the other two and differs in one vowel, so it is absent from the exact search
    // and comes before the older take once any pronunciation is allowed.
    const auto otherIpa = add(now_ - 1500, words("h\u025Blo\u028A"));
    // The drill and the deleted take carry the matching word and the newest start time, so they
    // would lead the history if they were not filtered out.
    const auto drill = add(now_, [&](Capture& c) {
        words("h\u0259lo\u028A")(c);
        c.captureMode = CaptureMode::drill;
    });
    const auto deleted = add(now_, words("h\u0259lo\u028A"));
    await(dao().deleteCapture(deleted));
    (void)drill;

    WordHistoryQuery q;
    // Neither value equals the stored text. The query has to reduce "Hello!" to "hello", and drop
    // the stress mark and hyphen from the IPA, before it can match.
    q.token = "Hello!";
    q.expectedIpa = "\u02C8h\u0259-lo\u028A";
    q.l2Code = "en-US";
    q.workspaceId = "en-us";
    auto captureIds = [](const std::vector<WordOccurrenceRow>& rows) {
        std::vector<std::int64_t> out;
        for (const auto& r : rows) out.push_back(r.captureId);
        return out;
    };
    const auto rows = await(dao().queryWordHistory(q));
    EXPECT_EQ(captureIds(rows), (std::vector<std::int64_t>{*newer.id, *older.id}));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].audioPath, std::optional<std::string>("/a.wav"));
    // Leaving out the newest take while accepting any pronunciation gives the other-vowel take
    // from 1.5 seconds ago, then the older one from 2 seconds ago.
    q.excludeCaptureId = newer.id;
    q.anyPronunciation = true;
    EXPECT_EQ(captureIds(await(dao().queryWordHistory(q))),
              (std::vector<std::int64_t>{*otherIpa.id, *older.id}));
    q.limit = 1;
    EXPECT_EQ(await(dao().queryWordHistory(q)).size(), 1u);
}

// A row synced in with a value of the wrong type is left out; the others still arrive.
TEST_F(CaptureQueriesTest, AnUnreadableRowIsLeftOutOfEveryTakeList) {
    const auto good = add(now_ - 1000, [](Capture& c) { c.sourceMode = "poem"; });
    // Written with raw SQL because a Capture could not carry text as its duration. It shares the
    // good take's source and is newer, so only its unreadable value can keep it out.
    execute(
        "INSERT INTO captures (sync_id, title, started_at, duration_s, transcript_json, source_mode, "
        "created_at,"
        " updated_at) VALUES ('bad', 'Bad', " +
        std::to_string(now_) + ", 'not a number', '{}', 'poem', 0, 0)");
    // Proves that the bad row really is in the table, so the lists below leave it out while
    // reading.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM captures"), 2);
    EXPECT_EQ(ids(await(dao().queryRecentCaptures(10))), std::vector<std::int64_t>{*good.id});
    EXPECT_EQ(ids(await(dao().queryCapturesForSourceMode("poem", std::nullopt))),
              std::vector<std::int64_t>{*good.id});
    // Relies on the raw insert having received the id right after the good take's.
    const auto byIds = await(dao().capturesByIds({*good.id, *good.id + 1}));
    EXPECT_EQ(byIds.size(), 1u);
    // Asked for on its own, an unreadable take looks the same as one that does not exist.
    EXPECT_EQ(await(dao().captureById(*good.id + 1)), std::nullopt);
}

// Without a builder of its own the DAO stores the rows the stored analysis describes.
TEST_F(DaoTest, WordRowsComeFromTheStoredAnalysisByDefault) {
    // Runs on DaoTest because the set-up of CaptureQueriesTest would install wordRows in place of
    // the default builder under test.
    Capture c;
    c.title = "Take";
    c.startedAt = QDateTime::fromMSecsSinceEpoch(now_, Qt::UTC);
    c.l2Code = "en-US";
    c.score = 40;
    c.transcriptJson =
        R"({"words":[{"text":"Hello,","expected_ipa":"həˈloʊ","actual_ipa":"hɛloʊ","accent_markers":[{}]}]})";
    const Capture stored = await(db_->capturesDao().addCapture(c));
    await(db_->capturesDao().addWordOccurrencesForCapture(stored));
    // The lookup uses the normalised word and an IPA without the stress mark, while the row found
    // still returns the token as it was written, comma included.
    WordHistoryQuery q;
    q.token = "hello";
    q.expectedIpa = "həloʊ";
    q.l2Code = "en-US";
    const auto rows = await(db_->capturesDao().queryWordHistory(q));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].token, "Hello,");
    EXPECT_EQ(rows[0].score, 40);
    // Expected and actual IPA differ, apart from the stress mark, only in the first vowel, so the
    // expected "ə" is the one failed phoneme.
    EXPECT_EQ(rows[0].failedPhonemes, std::vector<std::string>{"ə"});
    EXPECT_EQ(scalar("SELECT has_accent_error FROM word_occurrences"), 1);
}

// The default rows are scored by the pronunciation scorer: a take score of 95 does not survive
// a wrong vowel, and a substitution the decoder cannot name is not a failed phoneme.
TEST_F(DaoTest, DefaultWordRowsCarryTheCappedWordScore) {
    Capture c;
    c.title = "Take";
    c.startedAt = QDateTime::fromMSecsSinceEpoch(now_, Qt::UTC);
    c.l2Code = "en-US";
    c.score = 95;
    // Three words with one vowel substitution each, all under the same take score of 95, so
    // differences between the rows come from the words alone.
    c.transcriptJson = R"({"words":[{"text":"cat","expected_ipa":"kæt","actual_ipa":"kat"},)"
                       R"({"text":"sit","expected_ipa":"sɪt","actual_ipa":"sɛt"},)"
                       R"({"text":"the","expected_ipa":"ðə","actual_ipa":"ðʌ"}]})";
    const Capture stored = await(db_->capturesDao().addCapture(c));
    await(db_->capturesDao().addWordOccurrencesForCapture(stored));
    // Reads the table directly, in word order, to see the stored JSON text of the failed phonemes.
    // std::get throws if a column holds another type, such as a null score.
    const auto rows = await(db_->run<std::vector<std::pair<std::int64_t, std::string>>>([](Connection& conn) {
        std::vector<std::pair<std::int64_t, std::string>> out;
        for (const auto& r :
             conn.select("SELECT score, failed_phonemes_json FROM word_occurrences ORDER BY word_index"))
            out.emplace_back(std::get<std::int64_t>(r.values()[0]), std::get<std::string>(r.values()[1]));
        return out;
    }));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (std::pair<std::int64_t, std::string>{95, "[]"}));        // "a" for "æ": withheld
    // A failed phoneme and a lowered score are separate results: "sit" gets both, falling from 95
    // to 63, while "the" names its vowel and keeps 95.
    EXPECT_EQ(rows[1], (std::pair<std::int64_t, std::string>{63, R"(["ɪ"])"}));  // protected contrast
    EXPECT_EQ(rows[2],
              (std::pair<std::int64_t, std::string>{95, R"(["ə"])"}));  // near-equivalent: not capped
}

TEST_F(CaptureQueriesTest, TheFacadeForwardsTheTakeQueries) {
    // Only simple results are checked through the facade, since the tests above cover the rules of
    // the queries themselves.
    ErrorLibrary library(db_);
    add(now_, [](Capture& c) {
        c.score = 80;
        c.sourceMode = "poem";
    });
    EXPECT_EQ(await(library.queryAvgScore(std::nullopt)), std::optional<double>(80));
    EXPECT_EQ(await(library.queryPracticeStatsBySourceMode(std::nullopt)).at("poem").practiceCount, 1);
    // Zero days means since midnight today. The take starts at the reference time itself, so it
    // falls on that day whatever the hour of now_.
    EXPECT_EQ(await(library.queryCapturesGroupedByDay(0, QDateTime::fromMSecsSinceEpoch(now_, Qt::UTC),
                                                      std::nullopt, QTimeZone::utc()))
                  .size(),
              1u);
}

}  // namespace
}  // namespace tarvello::app::testing
