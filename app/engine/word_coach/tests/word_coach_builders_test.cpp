#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/word_coach/word_coach_builders.hpp"

namespace tarvello::app {
namespace {

using std::chrono::milliseconds;

PhonemeAlignment repairPhone(const char* ipa, int startMs, int score) {
    return {3, QString::fromUtf8(ipa), startMs, startMs + 90, score, true, {}, {}};
}

// A stored French take of "les amis" linked as eSpeak NG spells it, and one more word.
Capture storedFrenchTake() {
    nlohmann::ordered_json words = nlohmann::ordered_json::array();
    for (const auto& [text, ipa] :
         {std::pair<const char*, const char*>{"les", "l e z"}, {"amis", "a m i"}, {"arrivent.", "a ʁ i v"}})
        words.push_back({{"text", text}, {"expected_ipa", ipa}, {"actual_ipa", ipa}});
    Capture take;
    take.id = 41;
    take.score = 77;
    take.audioPath = "/takes/41.wav";
    take.transcriptJson = nlohmann::ordered_json{{"words", words}}.dump();
    return take;
}

TEST(WordCoachBuilders, AStoredTakeGivesItsWordsWithTheTakesIdAudioAndNativeLanguage) {
    Capture take = storedFrenchTake();
    const struct {
        const char* name;
        std::optional<std::string> l1Code;
        double durationS;
        QString native;
        std::optional<milliseconds> clip;
    } cases[] = {
        {"no native language stored", std::nullopt, 0.0, "de", std::nullopt},
        {"a blank one", std::string("  "), -1.0, "de", std::nullopt},
        {"a stored one", std::string("ja"), 2.4996, "ja", milliseconds(2500)},
    };
    for (const auto& c : cases) {
        take.l1Code = c.l1Code;
        take.durationS = c.durationS;
        const WordCoachDataPtr data = wordCoachDataForCapture(take, "de", "fr-FR", 2);
        ASSERT_TRUE(data) << c.name;
        EXPECT_EQ(data->nativeLanguage, c.native) << c.name;
        EXPECT_EQ(data->clipDuration, c.clip) << c.name;
        EXPECT_EQ(data->captureId, 41) << c.name;
        EXPECT_EQ(data->audioPath, "/takes/41.wav") << c.name;
        EXPECT_EQ(data->word, "arrivent.") << c.name;
    }
    EXPECT_FALSE(wordCoachDataForCapture(take, "de", "fr-FR", 3));
    EXPECT_FALSE(wordCoachDataForCapture(take, "de", "fr-FR", -1));
    take.transcriptJson = "[1, 2]";  // unreadable: a take without words
    EXPECT_FALSE(wordCoachDataForCapture(take, "de", "fr-FR", 0));
    EXPECT_TRUE(wordCoachReviewItemsForCapture(take, "de", "fr-FR").isEmpty());
}

TEST(WordCoachBuilders, TheSecondWordOfAStoredLiaisonOpensTheSpan) {
    const WordCoachDataPtr span = wordCoachDataForCapture(storedFrenchTake(), "en", "fr-FR", 1);
    ASSERT_TRUE(span);
    EXPECT_EQ(span->word, "les amis");
    EXPECT_EQ(span->wordIndex, 0);
    EXPECT_EQ(span->expectedIpa, "l e z a m i");
}

TEST(WordCoachBuilders, ARepairKeepsTheCallersIpaUnlessTheEngineHeardTheTargetOtherwise) {
    const struct {
        const char* name;
        std::optional<QString> engine;
        QString shown;
    } cases[] = {
        {"no engine IPA", std::nullopt, "k æ t"},
        {"only a length mark apart", "k æː t", "k æ t"},
        {"a real difference", "k ɑ t", "k ɑ t"},
    };
    for (const auto& c : cases) {
        RepairTakeOptions options;
        options.engineExpectedIpa = c.engine;
        const WordCoachDataPtr data =
            wordCoachDataForRepairTake("k æ t", {}, "k æ t", "en", 70, "en-US", "/r.wav", " cat ", options);
        ASSERT_TRUE(data) << c.name;
        EXPECT_EQ(data->expectedIpa, c.shown) << c.name;
        EXPECT_EQ(data->word, "cat") << c.name;
        EXPECT_TRUE(data->isWholeClipTake()) << c.name;
    }
    EXPECT_FALSE(wordCoachDataForRepairTake("k æ t", {}, "k æ t", "en", 70, "en-US", "/r.wav", "  "));
}

TEST(WordCoachBuilders, ARepairGetsBackAnExpectedPhoneItsAlignmentClearlyConfirms) {
    const struct {
        int score;
        QString heard;
    } cases[] = {{90, "k æ t"}, {80, "p æ t"}};
    for (const auto& c : cases) {
        const QList<PhonemeAlignment> rows = {repairPhone("k", 0, c.score), repairPhone("æ", 90, 95),
                                              repairPhone("t", 180, 95)};
        const WordCoachDataPtr data =
            wordCoachDataForRepairTake("p æ t", rows, "k æ t", "en", std::nullopt, "en-US", "/r.wav", "cat");
        ASSERT_TRUE(data) << c.score;
        EXPECT_EQ(data->heardIpa, c.heard) << c.score;
        for (const PhonemeAlignment& a : data->alignments) EXPECT_EQ(a.wordIndex, 0);
    }
    // Without rows the caller's score is the word's own.
    const WordCoachDataPtr unaligned =
        wordCoachDataForRepairTake("k æ t", {}, "k æ t", "en", 62, "en-US", "/r.wav", "cat");
    ASSERT_TRUE(unaligned && unaligned->scoreBreakdown);
    EXPECT_EQ(unaligned->scoreBreakdown->source, WordPronunciationScoreSource::engineWordScore);
    EXPECT_EQ(unaligned->scoreBreakdown->engineWordScore, 62);
}

TEST(WordCoachBuilders, AProposedWordHasOnlyItsTargetPhonesAllUnheard) {
    const WordCoachDataPtr word = wordCoachDataForProposedWord(" k æ t ", "en", "en-US", " cat ");
    ASSERT_TRUE(word);
    EXPECT_EQ(word->word, "cat");
    EXPECT_TRUE(word->isProposedWord);
    EXPECT_FALSE(word->score);
    ASSERT_EQ(word->phonemes.size(), 3);
    for (const WordCoachPhoneme& row : word->phonemes) {
        EXPECT_TRUE(row.heard.isEmpty());
        EXPECT_EQ(row.kind, PhonemeKind::extra);
    }
    EXPECT_TRUE(word->hasFlaggedIssue());

    const WordCoachDataPtr blank = wordCoachDataForProposedWord("  ", "en", "en-US", "cat");
    ASSERT_TRUE(blank);
    EXPECT_TRUE(blank->phonemes.isEmpty());
    EXPECT_FALSE(wordCoachDataForProposedWord("k æ t", "en", "en-US", " "));
}

TEST(WordCoachBuilders, ALiveTakeUsesItsReviewTimelineRowsAndHasNoTakeId) {
    StitchedResult live;
    live.words = {"the", "cat"};
    live.expectedWordIpas = {"ð ə", "k æ t"};
    live.actualWordIpas = {"ð ə", "k æ t"};
    live.phonemeAlignments = {{1, "k", 0, 10, 95, true, {}, {}}};
    live.overallScore = 88;
    const WordCoachDataPtr cat =
        wordCoachDataForStitched("en", live, "en-US", {}, QString("/live.wav"), milliseconds(3000), 1);
    ASSERT_TRUE(cat);
    EXPECT_EQ(cat->word, "cat");
    EXPECT_FALSE(cat->captureId);
    EXPECT_EQ(cat->alignments.size(), 1);
    EXPECT_EQ(cat->clipDuration, milliseconds(3000));
    EXPECT_FALSE(wordCoachDataForStitched("en", live, "en-US", {}, std::nullopt, std::nullopt, 2));
}

}  // namespace
}  // namespace tarvello::app
