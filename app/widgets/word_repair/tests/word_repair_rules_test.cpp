// The repair panel's decisions as tables: the practised token, the example's key, the prompt
// after a take, the record a take is saved as, the verdict of a take and the chips' values.
#include "widgets/word_repair/word_repair_rules.hpp"
#include "widgets/word_repair/word_repair_page.hpp"

#include <gtest/gtest.h>

namespace tarvello::app {
namespace {

WordRepairSeed seedOf(std::string word, std::string ipa, std::string l2 = "en-US") {
    WordRepairSeed s;
    s.word = std::move(word);
    s.expectedIpa = std::move(ipa);
    s.l2Code = std::move(l2);
    return s;
}

TEST(WordRepairRules, EdgePunctuationGoesAndInnerPunctuationStays) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"hello!", "hello"},        {"«bonjour»", "bonjour"},
        {"  \"don't\"  ", "don't"}, {"(well-known)…", "well-known"},
        {"l'ami,", "l'ami"},        {"?!", ""},
        {"café", "café"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(stripPracticeWordPunctuation(in), out) << in;
}

TEST(WordRepairRules, TheExampleKeyFallsBackToTheTokenAndToLocal) {
    WordRepairSeed bare = seedOf("«the»", "ð ə");
    EXPECT_EQ(wordRepairExampleSemanticKey(bare), "error-review:local:the:0");
    WordRepairSeed sourced = bare;
    sourced.workspaceId = "ws-fr";
    sourced.sourceCaptureId = 42;
    sourced.sourceWordIndex = 3;
    EXPECT_EQ(wordRepairExampleSemanticKey(sourced), "error-review:ws-fr:42:3");
    sourced.workspaceId = "";
    EXPECT_EQ(wordRepairExampleSemanticKey(sourced), "error-review:local:42:3");
}

TEST(WordRepairRules, APromptEscalatesForOneTakeOfAShortFailingWordOnly) {
    const WordRepairScorer scorer;
    const std::optional<std::string> carrier = "  I saw the cat.  ";
    const WordRepairPrompt bare{WordRepairPromptKind::isolated, "cat"};
    const WordRepairPrompt sentence{WordRepairPromptKind::carrierPhrase, "I saw the cat."};
    struct Case {
        const char* name;
        WordRepairSeed seed;
        WordRepairPrompt current;
        WordRepairStatus status;
        WordRepairPromptKind takenWith;
        std::optional<std::string> carrierText;
        WordRepairPrompt expected;
    };
    const WordRepairSeed shortWord = seedOf("cat", "k æ t");
    const WordRepairSeed longWord = seedOf("strengths", "s t ɹ ɛ ŋ k θ s");
    const std::vector<Case> cases = {
        {"short word failed", shortWord, bare, WordRepairStatus::failed, WordRepairPromptKind::isolated,
         carrier, sentence},
        {"short word unheard", shortWord, bare, WordRepairStatus::unscored, WordRepairPromptKind::isolated,
         carrier, sentence},
        {"short word passed", shortWord, bare, WordRepairStatus::passed, WordRepairPromptKind::isolated,
         carrier, bare},
        {"seven phonemes failed",
         longWord,
         {WordRepairPromptKind::isolated, "strengths"},
         WordRepairStatus::failed,
         WordRepairPromptKind::isolated,
         carrier,
         {WordRepairPromptKind::isolated, "strengths"}},
        {"no carrier", shortWord, bare, WordRepairStatus::failed, WordRepairPromptKind::isolated,
         std::nullopt, bare},
        {"blank carrier", shortWord, bare, WordRepairStatus::failed, WordRepairPromptKind::isolated, "   ",
         bare},
        {"carrier take failed", shortWord, sentence, WordRepairStatus::failed,
         WordRepairPromptKind::carrierPhrase, carrier, bare},
        {"carrier take passed", shortWord, sentence, WordRepairStatus::passed,
         WordRepairPromptKind::carrierPhrase, carrier, bare},
    };
    for (const Case& c : cases) {
        WordRepairScore score;
        score.status = c.status;
        score.promptKind = c.takenWith;
        EXPECT_EQ(repairPromptAfterTake(c.current, score, scorer, c.carrierText, c.seed), c.expected)
            << c.name;
    }
}

TEST(WordRepairRules, ATakeIsSavedWithTheSeedsFieldsAndAnUnscoredOneWithoutScore) {
    WordRepairSeed seed = seedOf("Hello!", "h ə l oʊ");
    seed.l1Code = "de";
    seed.workspaceId = "ws";
    seed.sourceCaptureId = 7;
    seed.sourceWordIndex = 2;
    seed.sourceStart = std::chrono::milliseconds(1250);
    seed.sourceEnd = std::chrono::milliseconds(1900);
    seed.actualIpaBefore = "h ɛ l o";
    WordAttemptAnalysis analysis;
    analysis.phonemes = {PhonemeAlignment{.ipa = "h", .startMs = 0, .endMs = 80, .score = 90}};
    WordRepairScore score;
    score.status = WordRepairStatus::unscored;
    score.score = 40;  // the analysis's own score of an unscoreable take
    score.heardIpa = "h ə";
    score.audioPath = "/takes/repair-1.wav";
    score.targetPhonemeScores = {{"h", 90}};
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    const WordRepairAttempt a = repairAttemptFromScore(
        seed, "wc-1#7#2", {WordRepairPromptKind::isolated, "Hello"}, score, analysis, now);
    EXPECT_FALSE(a.id);
    EXPECT_EQ(a.sessionId, "wc-1#7#2");
    EXPECT_EQ(a.token, "Hello");
    EXPECT_EQ(a.status, WordRepairStatus::unscored);
    EXPECT_FALSE(a.score) << "an unscored take is saved without a score";
    EXPECT_EQ(a.sourceStartMs, 1250);
    EXPECT_EQ(a.sourceEndMs, 1900);
    EXPECT_EQ(a.analyzedActualIpa, "h ə");
    EXPECT_EQ(a.promptText, "Hello");
    EXPECT_EQ(a.attemptNumber, 0);
    EXPECT_EQ(a.phonemeAlignments.size(), 1u);
    EXPECT_EQ(a.createdAt, now);

    score.status = WordRepairStatus::failed;
    score.promptKind = WordRepairPromptKind::carrierPhrase;
    score.carrierPhrase = "Hello there.";
    const WordRepairAttempt b = repairAttemptFromScore(
        seed, "s", {WordRepairPromptKind::carrierPhrase, "Hello there."}, score, analysis, now);
    EXPECT_EQ(b.score, 40);
    EXPECT_EQ(b.promptText, "Hello there.");
}

TEST(WordRepairRules, StoredTakesAreRenumberedFromOne) {
    std::vector<WordRepairAttempt> stored(3);
    stored[0].attemptNumber = 4;
    stored[1].attemptNumber = 9;
    stored[2].attemptNumber = 10;
    stored[1].score = 70;
    const auto shown = renumberedRepairAttempts(stored);
    ASSERT_EQ(shown.size(), 3u);
    for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i].attemptNumber, static_cast<int>(i) + 1);
    EXPECT_EQ(shown[1].score, 70);
}

TEST(WordRepairRules, TheVerdictOfATakeFollowsItsStatusAndTheAmberFloor) {
    const FeedbackDisplayProfile strict =
        FeedbackDisplayProfile::forLanguage("en-US", FeedbackTolerance::strict);
    const FeedbackDisplayProfile balanced =
        FeedbackDisplayProfile::forLanguage("en-US", FeedbackTolerance::balanced);
    struct Case {
        WordRepairStatus status;
        std::optional<std::int64_t> score;
        bool recognized;
        const FeedbackDisplayProfile* profile;
        RepairVerdictLook look;
    };
    const std::vector<Case> cases = {
        {WordRepairStatus::passed, 95, true, &strict, {RepairVerdict::passed, RepairVerdictTone::good}},
        {WordRepairStatus::failed,
         60,
         true,
         &strict,
         {RepairVerdict::keepPracticing, RepairVerdictTone::off}},
        {WordRepairStatus::failed,
         80,
         true,
         &strict,
         {RepairVerdict::keepPracticing, RepairVerdictTone::near}},
        {WordRepairStatus::failed,
         74,
         true,
         &strict,
         {RepairVerdict::keepPracticing, RepairVerdictTone::off}},
        {WordRepairStatus::failed,
         70,
         true,
         &balanced,
         {RepairVerdict::keepPracticing, RepairVerdictTone::near}},
        {WordRepairStatus::failed,
         std::nullopt,
         true,
         &balanced,
         {RepairVerdict::keepPracticing, RepairVerdictTone::off}},
        {WordRepairStatus::unscored,
         std::nullopt,
         true,
         &strict,
         {RepairVerdict::recognizedUnscored, RepairVerdictTone::muted}},
        {WordRepairStatus::unscored,
         std::nullopt,
         false,
         &strict,
         {RepairVerdict::unheard, RepairVerdictTone::muted}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(repairVerdictFor(c.status, c.score, c.recognized, *c.profile), c.look)
            << static_cast<int>(c.status) << " " << c.score.value_or(-1);
}

TEST(WordRepairRules, PhonemeChipValuesStayWithinTheScale) {
    const std::vector<std::tuple<std::int64_t, int, int>> cases = {
        {80, 0, 80},  {95, 10, 100}, {5, -10, 0}, {100, 300, 100},
        {0, -300, 0}, {50, 25, 75},  {-4, 0, 0},  {130, 0, 100}};
    for (const auto& [score, offset, value] : cases)
        EXPECT_EQ(phonemeDeltaValue(score, offset), value) << score << " + " << offset;
}

TEST(WordRepairRules, WithoutSettingsThePolicyIsTheBalancedOne) {
    const WordRepairScoringPolicy policy = measuredWordRepairPolicy(nullptr, "en-US");
    const FeedbackDisplayProfile balanced =
        FeedbackDisplayProfile::forLanguage("en-US", FeedbackTolerance::balanced);
    EXPECT_EQ(policy.thresholds, balanced.thresholds);
    EXPECT_EQ(policy.passScore, balanced.thresholds.wordPassScore);
}

}  // namespace
}  // namespace tarvello::app

namespace tarvello::app {
namespace {

TEST(CoachedWordRepairRules, ACoachedWordSeedsItsRepairAndNamesItsSession) {
    WordCoachData word;
    word.word = QStringLiteral("«Hello!»");
    word.expectedIpa = QStringLiteral("h ə l oʊ");
    word.heardIpa = QStringLiteral("h ɛ l o");
    word.language = QStringLiteral("en-US");
    word.captureId = 12;
    word.wordIndex = 3;
    word.wordStart = std::chrono::milliseconds(400);
    word.wordEnd = std::chrono::milliseconds(900);
    word.audioPath = QStringLiteral("/captures/12.wav");
    word.phonemes = {{QStringLiteral("h"), QStringLiteral("h"), PhonemeKind::match},
                     {QStringLiteral("ə"), QStringLiteral("ɛ"), PhonemeKind::differ},
                     {QStringLiteral(""), QStringLiteral("x"), PhonemeKind::extra},
                     {QStringLiteral("oʊ"), QStringLiteral("o"), PhonemeKind::differ}};
    const WordRepairSeed seed = repairSeedForCoachedWord(word, QStringLiteral("de"), QStringLiteral("ws-1"));
    EXPECT_EQ(seed.missedPhonemes, (std::vector<std::string>{"ə", "oʊ"}));
    EXPECT_EQ(seed.l1Code, "de");
    EXPECT_EQ(seed.actualIpaBefore, "h ɛ l o");
    EXPECT_EQ(seed.sourceCaptureId, 12);
    EXPECT_EQ(seed.sourceStart, std::chrono::milliseconds(400));
    EXPECT_EQ(seed.sourceAudioPath, "/captures/12.wav");
    EXPECT_EQ(wordRepairExampleSemanticKey(seed), "error-review:ws-1:12:3");
    EXPECT_EQ(stripPracticeWordPunctuation(seed.word), "Hello");

    EXPECT_EQ(wordCoachRepairSessionId(1'700'000'000'123'456, 12, 3), "wc-1700000000123456#12#3");
    EXPECT_EQ(wordCoachRepairSessionId(5, std::nullopt, 0), "wc-5##0");
    EXPECT_EQ(queueOutcomeFor(WordRepairStatus::passed), WordRepairQueueOutcome::passed);
    EXPECT_EQ(queueOutcomeFor(WordRepairStatus::skipped), WordRepairQueueOutcome::skipped);
}

}  // namespace
}  // namespace tarvello::app
