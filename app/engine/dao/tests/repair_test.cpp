#include "engine/dao/error_library.hpp"
#include "engine/dao/sync_ids.hpp"
#include "engine/dao/workspace_keys.hpp"
#include "engine/takes/stored_timeline.hpp"
#include "practice_fixture.hpp"

namespace tarvello::app::testing {
namespace {

class RepairTest : public PracticeDaoTest {
  protected:
    void SetUp() override {
        PracticeDaoTest::SetUp();
        repairs().setClock([this] { return now_; });
    }
    RepairDao& repairs() { return db_->lazyDao<RepairDao>(); }
    static WordRepairAttempt attempt(const std::string& session, const std::string& expected = "ʃa",
                                     const std::string& l2 = "fr-FR", std::int64_t createdMs = 1'000) {
        WordRepairAttempt a;
        a.sessionId = session;
        a.l2Code = l2;
        a.token = "chat";
        a.expectedIpa = expected;
        a.createdAt = utcAt(createdMs);
        return a;
    }
    WordRepairAttempt add(WordRepairAttempt a) { return await(repairs().addRepairAttempt(a)); }
    // A row as another device might have synced it in.
    void plant(std::int64_t id, const std::string& scores, const std::string& alignments,
               const std::string& entry = "word_coach", const std::string& status = "failed") {
        await(db_->run<void>([=](Connection& c) {
            c.execute(
                "INSERT INTO word_repair_attempts(id, sync_id, session_id, l2_code, token, expected_ipa,"
                " entry_point, attempt_number, status, target_phoneme_scores, phoneme_alignments_json,"
                " created_at, updated_at) VALUES (?, ?, 'p', 'fr-FR', 'chat', 'ʃa', ?, 1, ?, ?, ?, ?, 0)",
                {SqlValue(id), SqlValue(std::to_string(id) + "s"), SqlValue(entry), SqlValue(status),
                 SqlValue(scores), SqlValue(alignments), SqlValue(id)});
        }));
    }
};

TEST_F(RepairTest, AttemptsAreNumberedPerSessionLanguageTokenAndExpectedIpa) {
    WordRepairAttempt first = attempt("s1");
    first.attemptNumber = 7;  // never kept
    const WordRepairAttempt stored = add(first);
    ASSERT_TRUE(stored.id);
    EXPECT_EQ(stored, first.withAttemptNumber(1).withId(stored.id));
    EXPECT_EQ(add(attempt("s1")).attemptNumber, 2);
    for (const WordRepairAttempt& other : {attempt("s1", "ʃat"), attempt("s1", "ʃa", "en-US"), attempt("s2")})
        EXPECT_EQ(add(other).attemptNumber, 1);
}

// Two saves sent before either is answered: reading the number and inserting as separate steps
// would give both the number 1.
TEST_F(RepairTest, OverlappingAddsGetDistinctNumbers) {
    auto one = repairs().addRepairAttempt(attempt("s1"));
    auto two = repairs().addRepairAttempt(attempt("s1"));
    const std::set<std::int64_t> numbers{await(one).attemptNumber, await(two).attemptNumber};
    EXPECT_EQ(numbers, (std::set<std::int64_t>{1, 2}));
    EXPECT_EQ(
        text("SELECT group_concat(attempt_number) FROM (SELECT attempt_number FROM word_repair_attempts "
             "ORDER BY attempt_number)"),
        "1,2");
}

TEST_F(RepairTest, AnAttemptReadsBackAsStored) {
    WordRepairAttempt a = attempt("s1", "ʃa", "fr-FR", 12'345);
    a.workspaceId = "fr-fr";
    a.l1Code = "en-US";
    a.actualIpaBefore = "sa";
    a.analyzedActualIpa = "ʃa";
    a.sourceCaptureId = std::nullopt;
    a.sourceWordIndex = 4;
    a.sourceStartMs = 100;
    a.sourceEndMs = 400;
    a.entryPoint = WordRepairEntryPoint::errorsWord;
    a.status = WordRepairStatus::passed;
    a.score = 88;
    a.targetPhonemeScores = {{"ʃ", 90}, {"a", 71}};
    a.phonemeAlignments = {
        {0, QStringLiteral("ʃ"), 0, 80, 90, true, std::nullopt, QStringLiteral("target_match")},
        {0, QStringLiteral("a"), 80, 120, std::nullopt, false, QStringLiteral("short"), {}}};
    a.audioPath = "/c/r.wav";
    a.promptText = "le chat";
    const WordRepairAttempt stored = add(a);
    EXPECT_EQ(await(repairs().queryRepairAttemptById(*stored.id)), stored);
    EXPECT_FALSE(await(repairs().queryRepairAttemptById(999)));
    EXPECT_EQ(text("SELECT sync_id FROM word_repair_attempts").substr(0, 10),
              newSyncIdAtMs(12'345).substr(0, 10));
    EXPECT_EQ(scalar("SELECT updated_at FROM word_repair_attempts"), now_);
    EXPECT_EQ(
        text("SELECT phoneme_alignments_json FROM word_repair_attempts"),
        R"([{"word_index":0,"ipa":"ʃ","start_ms":0,"end_ms":80,"score_0_100":90,"scoreable":true,)"
        R"("label":"target_match"},{"word_index":0,"ipa":"a","start_ms":80,"end_ms":120,"scoreable":false,)"
        R"("reason":"short"}])");
    EXPECT_EQ(toJson(stored)["entryPoint"], "errorsWord");
    EXPECT_EQ(toJson(stored)["status"], "passed");
}

TEST_F(RepairTest, StoredTextsDecodeLenientlyAndAnUnreadableRowIsLeftOut) {
    struct Case {
        std::string scores, alignments, entry, status;
        std::map<std::string, std::int64_t> wantScores;
        std::size_t wantAlignments;
        WordRepairEntryPoint wantEntry;
        WordRepairStatus wantStatus;
    };
    const std::vector<Case> cases = {
        {R"({"a": 71.6, "b": "x", "c": -2.5})",
         "[]",
         "word_history",
         "passed",
         {{"a", 71}, {"c", -2}},
         0,
         WordRepairEntryPoint::wordHistory,
         WordRepairStatus::passed},
        {"[1, 2]",
         "  ",
         "WORD_HISTORY",
         "Passed",
         {},
         0,
         WordRepairEntryPoint::wordCoach,
         WordRepairStatus::unscored},
        {"{}",
         R"([{"word_index": "x"}])",
         "errors_word",
         "skipped",
         {},
         0,
         WordRepairEntryPoint::errorsWord,
         WordRepairStatus::skipped},
        {"{}",
         R"([{"word_index": -1}, 5, {"word_index": 2}])",
         "",
         "",
         {},
         1,
         WordRepairEntryPoint::wordCoach,
         WordRepairStatus::unscored},
        {"{}",
         "{not json",
         "word_coach",
         "failed",
         {},
         0,
         WordRepairEntryPoint::wordCoach,
         WordRepairStatus::failed},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        plant(static_cast<std::int64_t>(i + 1), cases[i].scores, cases[i].alignments, cases[i].entry,
              cases[i].status);
    plant(100, "{oops", "[]");  // newest, and unreadable

    const auto rows = await(repairs().queryRepairAttemptsForWord("fr-FR", "chat", 50));
    ASSERT_EQ(rows.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const WordRepairAttempt& got = rows[cases.size() - 1 - i];  // newest first
        EXPECT_EQ(got.targetPhonemeScores, cases[i].wantScores);
        EXPECT_EQ(got.phonemeAlignments.size(), cases[i].wantAlignments);
        EXPECT_EQ(got.entryPoint, cases[i].wantEntry);
        EXPECT_EQ(got.status, cases[i].wantStatus);
    }
    const PhonemeAlignment& bare = rows[1].phonemeAlignments.at(0);
    EXPECT_EQ(bare, (PhonemeAlignment{2, QString(), 0, 0, std::nullopt, true, std::nullopt, std::nullopt}));
    EXPECT_EQ(await(repairs().queryRepairAttempts("p", "fr-FR", "chat", "ʃa")).size(), cases.size());
    EXPECT_FALSE(await(repairs().queryRepairAttemptById(100)));
}

TEST_F(RepairTest, RecentAttemptsAtAWordAreNewestFirstWithinTheirFilters) {
    for (int i = 0; i < 45; ++i) {
        WordRepairAttempt a = attempt(std::to_string(i % 3) + "s", i % 2 ? "ʃa" : "ʃat", "fr-FR", 1'000 + i);
        a.workspaceId = i < 40 ? "w1" : "w2";
        add(a);
    }
    add(attempt("9s", "ʃa", "fr-FR", 5'000));  // two at one millisecond
    add(attempt("9s", "ʃa", "fr-FR", 5'000));

    const auto recent = await(repairs().queryRepairAttemptsForWord("fr-FR", "chat", 40, std::nullopt, "  "));
    ASSERT_EQ(recent.size(), 40u);
    EXPECT_EQ(recent[0].attemptNumber, 2);  // the higher id first on a tie
    EXPECT_EQ(recent[2].createdAt, utcAt(1'044));
    EXPECT_EQ(recent.back().createdAt, utcAt(1'007));
    EXPECT_EQ(await(repairs().queryRepairAttemptsForWord("fr-FR", "chat", 50, std::nullopt, "w2")).size(),
              5u);
    EXPECT_EQ(await(repairs().queryRepairAttemptsForWord("fr-FR", "chat", 50, "ʃat")).size(), 23u);
    EXPECT_TRUE(await(repairs().queryRepairAttemptsForWord("en-US", "chat", 50)).empty());

    const auto session = await(repairs().queryRepairAttempts("9s", "fr-FR", "chat", "ʃa"));
    ASSERT_EQ(session.size(), 2u);
    EXPECT_EQ(session[0].attemptNumber, 1);
}

// The due queue reads every word in one statement; it must give each word what the per-word
// reading gives, including ties at one millisecond, the workspace rule and tokens that look like SQL.
TEST_F(RepairTest, ReadingManyWordsAtOnceGivesEachWordItsOwnReading) {
    const std::vector<std::string> tokens{"chat", "chien", "x' OR '1'='1", "\"q\""};
    for (int i = 0; i < 60; ++i) {
        WordRepairAttempt a = attempt("s", "ʃa", i % 7 ? "fr-FR" : "en-US", 1'000 + i / 2);
        a.token = tokens[static_cast<std::size_t>(i) % tokens.size()];
        a.workspaceId = i % 5 ? "w1" : "w2";
        add(a);
    }
    const std::vector<std::string> asked{"chat", "chien", "x' OR '1'='1", "\"q\"", "absent", "chat"};
    for (const std::optional<std::string>& workspace :
         {std::optional<std::string>(), std::optional<std::string>("w2")})
        for (int limit : {1, 3, 40}) {
            SCOPED_TRACE(::testing::Message() << workspace.value_or("every workspace") << " limit " << limit);
            const auto all = await(repairs().queryRepairAttemptsForWords("fr-FR", asked, limit, workspace));
            for (const std::string& token : asked) {
                const auto one = await(
                    repairs().queryRepairAttemptsForWord("fr-FR", token, limit, std::nullopt, workspace));
                const auto found = all.find(token);
                EXPECT_EQ(found == all.end() ? std::vector<WordRepairAttempt>{} : found->second, one)
                    << token;
            }
            EXPECT_FALSE(all.contains("absent"));
        }
    EXPECT_TRUE(await(repairs().queryRepairAttemptsForWords("fr-FR", {}, 40)).empty());
    EXPECT_TRUE(await(repairs().queryRepairAttemptsForWords("fr-FR", tokens, 0)).empty());
}

TEST_F(RepairTest, PassedAttemptsMarkWordsOfATakeAndAggregates) {
    Capture capture;
    capture.title = "t";
    capture.startedAt = utcAt(1);
    capture.transcriptJson = "{}";
    const auto take = await(db_->capturesDao().addCapture(capture));
    auto fromTake = [&](std::int64_t word, WordRepairStatus status, const std::string& token,
                        const char* ws) {
        WordRepairAttempt a = attempt("s1");
        a.token = token;
        a.sourceCaptureId = take.id;
        a.sourceWordIndex = word;
        a.status = status;
        a.workspaceId = ws;
        add(a);
    };
    fromTake(3, WordRepairStatus::passed, "chat", "w1");
    fromTake(3, WordRepairStatus::passed, "chat", "w1");
    fromTake(5, WordRepairStatus::failed, "chien", "w1");
    fromTake(6, WordRepairStatus::passed, "rue", "w2");
    EXPECT_EQ(await(repairs().practicedWordIndexes(*take.id)), (std::set<std::int64_t>{3, 6}));
    EXPECT_TRUE(await(repairs().practicedWordIndexes(*take.id + 1)).empty());
    EXPECT_EQ(await(repairs().practicedAggregateKeys("fr-FR", "w1")),
              (std::set<std::string>{aggregateMarkKey("chat", "ʃa")}));
    EXPECT_EQ(await(repairs().practicedAggregateKeys("fr-FR", " ")),
              (std::set<std::string>{aggregateMarkKey("chat", "ʃa"), aggregateMarkKey("rue", "ʃa")}));
}

TEST_F(RepairTest, TheFacadeDelegates) {
    ErrorLibrary library(db_);
    WordRepairAttempt a = attempt("s1");
    a.status = WordRepairStatus::passed;
    a.sourceWordIndex = 1;
    const auto stored = await(library.addRepairAttempt(a));
    EXPECT_EQ(await(library.queryRepairAttemptsForWord("fr-FR", "chat", 50)).size(), 1u);
    EXPECT_EQ(await(library.queryRepairAttempts("s1", "fr-FR", "chat", "ʃa")).size(), 1u);
    EXPECT_TRUE(await(library.queryRepairAttemptById(*stored.id)));
    EXPECT_TRUE(await(library.practicedWordIndexes(1)).empty());
    EXPECT_EQ(await(library.practicedAggregateKeys("fr-FR", std::nullopt)).size(), 1u);
}

}  // namespace
}  // namespace tarvello::app::testing
