#include "engine/dao/error_library.hpp"
#include "engine/dao/sync_ids.hpp"
#include "practice_fixture.hpp"

namespace tarvello::app::testing {
namespace {

class ExerciseTest : public PracticeDaoTest {
  protected:
    void SetUp() override {
        PracticeDaoTest::SetUp();
        dao().setClock([this] { return now_; });
        drills().setClock([this] { return now_; });
    }
    ExerciseDao& dao() { return db_->lazyDao<ExerciseDao>(); }
    DrillsDao& drills() { return db_->lazyDao<DrillsDao>(); }
    std::int64_t start(const std::string& kind, std::int64_t startedMs,
                       std::optional<std::string> workspace = {}, std::vector<std::string> words = {}) {
        NewExerciseSession s;
        s.kind = kind;
        s.l2Code = "fr-FR";
        s.plannedCount = 3;
        s.startedAt = utcAt(startedMs);
        s.workspaceId = std::move(workspace);
        s.words = std::move(words);
        return await(dao().startSession(s));
    }
    std::int64_t attempt(std::int64_t session, std::optional<JsonObject> payload = {}) {
        return await(dao().recordAttempt(attemptOf(session, std::move(payload))));
    }
    static NewExerciseAttempt attemptOf(std::int64_t session, std::optional<JsonObject> payload = {}) {
        NewExerciseAttempt a;
        a.sessionId = session;
        a.startedAt = utcAt(5'000);
        a.status = "passed";
        a.score = 80;
        a.payload = std::move(payload);
        return a;
    }
};

TEST_F(ExerciseTest, SessionsAreStampedFromTheirStartAndFinalisedInPlace) {
    const std::int64_t empty = start("drill", 1'000);
    const std::int64_t listed = start("word_practice", 2'000, "fr-fr", {"un", "deux"});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM exercise_session WHERE word_list_json IS NULL"), 1);
    EXPECT_EQ(
        scalar("SELECT created_at + updated_at FROM exercise_session WHERE id = " + std::to_string(listed)),
        4'000);
    EXPECT_EQ(text("SELECT sync_id FROM exercise_session WHERE id = " + std::to_string(listed)).substr(0, 10),
              newSyncIdAtMs(2'000).substr(0, 10));

    await(dao().finalizeSession(2, utcAt(9'000), listed, ExerciseSessionStatus::completed));
    await(dao().finalizeSession(0, std::nullopt, empty, ExerciseSessionStatus::abandoned));
    await(
        dao().finalizeSession(1, std::nullopt, 999, ExerciseSessionStatus::completed));  // missing: no error

    const auto rows = await(dao().queryRecentSessions({}, 10));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, listed);
    EXPECT_EQ(rows[0].status, ExerciseSessionStatus::completed);
    EXPECT_EQ(rows[0].words, (std::vector<std::string>{"un", "deux"}));
    EXPECT_EQ(rows[0].doneCount, 2);
    EXPECT_EQ(rows[0].endedAt, utcAt(9'000));
    EXPECT_EQ(rows[1].status, ExerciseSessionStatus::abandoned);
    EXPECT_TRUE(rows[1].words.empty());
    EXPECT_EQ(rows[1].endedAt, utcAt(now_));
    EXPECT_EQ(scalar("SELECT updated_at FROM exercise_session WHERE id = " + std::to_string(listed)), 9'000);
    EXPECT_EQ(await(dao().sessionSyncId(listed)),
              text("SELECT sync_id FROM exercise_session WHERE id = " + std::to_string(listed)));
    EXPECT_FALSE(await(dao().sessionSyncId(999)));
}

TEST_F(ExerciseTest, RecentSessionsFilterByKindAndWorkspaceOnlyWhenGiven) {
    const auto a = start("drill", 1'000, "fr-fr");
    const auto b = start("capture", 3'000, "en-us");
    const auto c = start("drill", 3'000);  // same start as b: the higher id first
    const auto d = start("speak_free", 2'000, "fr-fr");
    exec(
        "UPDATE exercise_session SET deleted_at = 1, status = 'Completed', word_list_json = '{bad'"
        " WHERE id = " +
        std::to_string(d));
    auto ids = [&](std::vector<std::string> kinds, int limit, int offset, std::optional<std::string> ws) {
        std::vector<std::int64_t> out;
        for (const auto& r : await(dao().queryRecentSessions(kinds, limit, offset, ws))) out.push_back(r.id);
        return out;
    };
    using V = std::vector<std::int64_t>;
    EXPECT_EQ(ids({" ", ""}, 10, 0, "  "), (V{c, b, d, a}));
    EXPECT_EQ(ids({"drill", " "}, 10, 0, std::nullopt), (V{c, a}));
    EXPECT_EQ(ids({"drill", "speak_free"}, 10, 0, "fr-fr"), (V{d, a}));
    EXPECT_EQ(ids({" drill"}, 10, 0, std::nullopt), V{});  // kinds are compared untrimmed
    EXPECT_EQ(ids({}, 2, 1, std::nullopt), (V{b, d}));
    const auto deleted = await(dao().queryRecentSessions({"speak_free"}, 1));
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0].status, ExerciseSessionStatus::inProgress);  // unknown text
    EXPECT_TRUE(deleted[0].words.empty());
}

TEST_F(ExerciseTest, AttemptsAreNumberedAfterTheLargestSeqOfTheirSession) {
    const auto s = start("drill", 1'000);
    const auto other = start("drill", 1'000);
    attempt(s);
    attempt(s);
    exec("UPDATE exercise_attempt SET seq = 5, deleted_at = 1 WHERE seq = 1");  // deleted ones still count
    attempt(s);
    attempt(other);
    EXPECT_EQ(text("SELECT group_concat(seq) FROM (SELECT seq FROM exercise_attempt WHERE session_id = " +
                   std::to_string(s) + " ORDER BY seq)"),
              "0,5,6");
    EXPECT_EQ(scalar("SELECT seq FROM exercise_attempt WHERE session_id = " + std::to_string(other)), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM exercise_attempt WHERE redo_n = 0 AND created_at = " +
                     std::to_string(now_) + " AND updated_at = created_at AND ended_at IS NULL"),
              4);
    EXPECT_EQ(text("SELECT sync_id FROM exercise_attempt LIMIT 1").substr(0, 10),
              newSyncIdAtMs(5'000).substr(0, 10));
}

// Two attempts recorded before either is answered: reading the number and writing the row as
// separate steps would give both the same seq and fail the second on the unique index.
TEST_F(ExerciseTest, OverlappingAttemptsGetDistinctNumbers) {
    const auto s = start("drill", 1'000);
    auto first = dao().recordAttempt(attemptOf(s));
    auto second = dao().recordAttempt(attemptOf(s));
    await(first);
    await(second);
    EXPECT_EQ(text("SELECT group_concat(seq) FROM (SELECT seq FROM exercise_attempt ORDER BY seq)"), "0,1");
}

TEST_F(ExerciseTest, AttemptsReadBackInOrderAndAnUnreadablePayloadSkipsOnlyItsRow) {
    const auto s = start("word_practice", 1'000);
    NewExerciseAttempt full = attemptOf(s, JsonObject{{"repair_attempt_id", 7}, {"audio_path", "/a.wav"}});
    full.target = "chat";
    full.expectedIpa = "ʃa";
    full.actualIpa = "sa";
    full.endedAt = utcAt(6'000);
    await(dao().recordAttempt(full));
    for (int i = 0; i < 3; ++i) attempt(s);
    exec("UPDATE exercise_attempt SET payload_json = '{oops' WHERE seq = 1");
    exec("UPDATE exercise_attempt SET payload_json = '[1]' WHERE seq = 2");

    const auto rows = await(dao().queryAttempts(s));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (ExerciseAttemptRow{"chat", "ʃa", "sa", 80, "passed",
                                           JsonObject{{"audio_path", "/a.wav"}, {"repair_attempt_id", 7}}}));
    EXPECT_EQ(rows[1].payload, std::nullopt);
    EXPECT_EQ(scalar("SELECT ended_at FROM exercise_attempt WHERE seq = 0"), 6'000);
}

TEST_F(ExerciseTest, UnencodableTextFailsBeforeAnythingIsWritten) {
    const auto s = start("drill", 1'000);
    EXPECT_ANY_THROW(attempt(s, JsonObject{{"word", std::string("\xff")}}));
    NewExerciseSession bad;
    bad.kind = "drill";
    bad.startedAt = utcAt(1);
    bad.words = {std::string("\xc3")};
    EXPECT_ANY_THROW(await(dao().startSession(bad)));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM exercise_attempt"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM exercise_session"), 1);
}

TEST_F(ExerciseTest, DrillsAreStampedFromTheirStartAndListedNewestFirst) {
    DrillAttempt d{std::nullopt, "θ", utcAt(10'000), 70, "think", "/c/x.wav", std::nullopt};
    const DrillAttempt stored = await(drills().addDrillAttempt(d));
    ASSERT_TRUE(stored.id);
    EXPECT_EQ(stored, d.withId(stored.id));
    EXPECT_EQ(text("SELECT sync_id FROM drill_attempts").substr(0, 10), newSyncIdAtMs(10'000).substr(0, 10));
    EXPECT_EQ(scalar("SELECT created_at FROM drill_attempts"), now_);

    for (int i = 0; i < 22; ++i) {
        DrillAttempt more = d;
        more.startedAt = utcAt(20'000 + i);
        more.score = std::nullopt;
        await(drills().addDrillAttempt(more));
    }
    await(drills().addDrillAttempt(DrillAttempt{std::nullopt, "s", utcAt(99'000), 1, "see", {}, {}}));
    exec("UPDATE drill_attempts SET deleted_at = 1 WHERE started_at = 20021");
    const auto recent = await(drills().queryRecentDrills("θ"));
    ASSERT_EQ(recent.size(), 20u);
    EXPECT_EQ(recent.front().startedAt, utcAt(20'020));
    EXPECT_EQ(recent.back().startedAt, utcAt(20'001));
    EXPECT_EQ(recent.front().score, std::nullopt);
}

// The facade hands every call to the same data access objects.
TEST_F(ExerciseTest, TheFacadeDelegates) {
    ErrorLibrary library(db_);
    NewExerciseSession s;
    s.kind = "capture";
    s.startedAt = utcAt(1'000);
    s.plannedCount = 1;
    const auto id = await(library.startExerciseSession(s));
    await(library.recordExerciseAttempt(attemptOf(id)));
    await(library.finalizeExerciseSession(1, id, ExerciseSessionStatus::completed, utcAt(2'000)));
    const auto sessions = await(library.queryExerciseSessions({"capture"}, 5));
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].plannedCount, 1);
    EXPECT_EQ(await(library.queryExerciseAttempts(id)).size(), 1u);
    EXPECT_TRUE(await(library.queryExerciseSessionSyncId(id)));
    await(library.addDrillAttempt(DrillAttempt{std::nullopt, "r", utcAt(1), {}, "rue", {}, {}}));
    EXPECT_EQ(await(library.queryRecentDrills("r")).size(), 1u);
}

// A drill take and its one-take session are stored together or not at all: a write that fails
// half-way (here the attempt row, refused by a trigger) leaves neither the take nor a session.
TEST_F(ExerciseTest, ADrillTakeAndItsSessionAreStoredInOneTransaction) {
    DrillAttempt take;
    take.phoneme = "θ";
    take.startedAt = utcAt(10'000);
    take.score = 64;
    take.sentenceText = "I think";
    NewExerciseSession session;
    session.kind = "drill";
    session.l2Code = "en-US";
    session.plannedCount = 1;
    session.startedAt = utcAt(10'000);
    NewExerciseAttempt one;
    one.startedAt = utcAt(10'000);
    one.status = "completed";
    one.score = 64;
    one.target = "θ";
    const auto count = [this](const char* table) {
        return scalar(std::string("SELECT COUNT(*) FROM ") + table);
    };

    exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON exercise_attempt BEGIN SELECT RAISE(ABORT, 'disk full'); "
        "END");
    EXPECT_THROW(await(drills().addDrillAttemptWithSession(take, session, one, utcAt(14'000))),
                 std::exception);
    EXPECT_EQ(count("drill_attempts"), 0);
    EXPECT_EQ(count("exercise_session"), 0);

    exec("DROP TRIGGER refuse");
    const DrillAttempt stored = await(drills().addDrillAttemptWithSession(take, session, one, utcAt(14'000)));
    EXPECT_TRUE(stored.id);
    EXPECT_EQ(count("drill_attempts"), 1);
    EXPECT_EQ(text("SELECT status FROM exercise_session"), "completed");
    EXPECT_EQ(scalar("SELECT done_count FROM exercise_session"), 1);
    EXPECT_EQ(scalar("SELECT ended_at FROM exercise_session"), 14'000);
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM exercise_attempt a JOIN exercise_session s ON a.session_id = s.id"), 1);
    // A hosted drill records only the take: its host keeps the session.
    (void)await(drills().addDrillAttemptWithSession(take, std::nullopt, one, utcAt(15'000)));
    EXPECT_EQ(count("drill_attempts"), 2);
    EXPECT_EQ(count("exercise_session"), 1);
}

// A process killed in a session leaves it "in_progress"; the next process closes it as abandoned,
// with the attempts it holds, before its first new session opens, and leaves finished ones alone.
TEST_F(ExerciseTest, SessionsACrashLeftOpenAreAbandonedWithTheirAttemptsAtTheNextStart) {
    const std::int64_t withAttempts = start("drill", 1'000);
    attempt(withAttempts);
    exec("UPDATE exercise_attempt SET ended_at = 7000");
    attempt(withAttempts);
    const std::int64_t bare = start("word_practice", 2'000);
    const std::int64_t finished = start("drill", 3'000);
    await(dao().finalizeSession(4, utcAt(9'000), finished, ExerciseSessionStatus::completed));
    const std::string path = db_->path().toStdString();

    // The next start: the same file, opened afresh.
    db_.reset();
    await(AppDatabase::closeAllShared());
    db_ = await(AppDatabase::openAt(QString::fromStdString(path)));
    dao().setClock([this] { return now_; });
    const std::int64_t fresh = start("drill", ExerciseDao::processStartMs() + 1);
    const auto status = [this](std::int64_t id) {
        return text("SELECT status FROM exercise_session WHERE id = " + std::to_string(id));
    };
    const auto number = [this](const char* column, std::int64_t id) {
        return scalar(std::string("SELECT ") + column +
                      " FROM exercise_session WHERE id = " + std::to_string(id));
    };
    EXPECT_EQ(status(withAttempts), "abandoned");
    EXPECT_EQ(number("done_count", withAttempts), 2);
    EXPECT_EQ(number("ended_at", withAttempts), 7'000);  // its last attempt
    EXPECT_EQ(status(bare), "abandoned");
    EXPECT_EQ(number("done_count", bare), 0);
    EXPECT_EQ(number("ended_at", bare), 2'000);
    EXPECT_EQ(status(finished), "completed");
    EXPECT_EQ(number("done_count", finished), 4);
    EXPECT_EQ(status(fresh), "in_progress");  // this process's own
    EXPECT_EQ(await(dao().abandonUnfinished()), 0);
    EXPECT_EQ(status(fresh), "in_progress");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM exercise_session WHERE status = 'in_progress'"), 1);
}

}  // namespace
}  // namespace tarvello::app::testing
