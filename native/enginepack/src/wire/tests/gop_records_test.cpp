#include <cmath>
#include <limits>

#include "wire/gop_records_json.hpp"
#include "wire_test_support.hpp"

namespace tarvello::engine {
namespace {

using Kind = WireCodingError::Kind;
using testing::expectDecodeError;
using testing::keysOf;
using testing::roundTrip;

TEST(GopRecords, ReadsAHandWrittenWordGop) {
    auto word = fromJson<WordGop>(nlohmann::json::parse(R"({
        "word_index": 2, "word_ipa": "k æ t", "skipped_ipas": ["ʔ"],
        "phonemes": [
            {"ipa": "k", "vocab_id": 11, "frame_start": 4, "frame_end": 9, "log_p_target": -0.25,
             "log_p_competitor": -1.5, "gop_log_margin": 1.25, "score_0_100": 88, "scoreable": true,
             "label": "target_match"},
            {"ipa": "æ", "vocab_id": 3, "frame_start": 9, "frame_end": 9, "scoreable": false,
             "reason": "too_short", "label": "needs_review"}],
        "word_log_margin_mean": 0.5, "word_score_0_100": 71, "scoreable": false, "reason": "unstable",
        "label": "likely_issue"})"));
    EXPECT_EQ(word.wordIndex, 2);
    EXPECT_EQ(word.wordIpa, "k æ t");
    EXPECT_EQ(word.skippedIpas, std::vector<std::string>{"ʔ"});
    ASSERT_EQ(word.phonemes.size(), 2u);
    EXPECT_EQ(word.phonemes[0], (PhonemeGop{"k", 11, 4, 9, -0.25, -1.5, 1.25, 88, true, std::nullopt,
                                            PronunciationLabel::targetMatch}));
    EXPECT_EQ(word.phonemes[1].reason, ScoreableReason::tooShort);
    EXPECT_FALSE(word.phonemes[1].logPTarget);
    EXPECT_EQ(word.wordLogMarginMean, 0.5);
    EXPECT_FALSE(word.wordLogMarginMin);
    EXPECT_EQ(word.wordScore0to100, 71);
    EXPECT_EQ(word.reason, ScoreableReason::unstable);
    EXPECT_EQ(word.label, PronunciationLabel::likelyIssue);
    EXPECT_EQ(roundTrip(word), word);
}

TEST(GopRecords, AbsentScoringMembersAreLeftOutButFalseIsWritten) {
    PhonemeGop phoneme{"a", 1, 2, 3};
    EXPECT_EQ(keysOf(toJson(phoneme)),
              (std::set<std::string>{"ipa", "vocab_id", "frame_start", "frame_end"}));
    phoneme.scoreable = false;
    EXPECT_EQ(toJson(phoneme)["scoreable"], false);
    auto word = toJson(WordGop{0, "a", {}, {}});
    EXPECT_EQ(word["phonemes"], nlohmann::json::array());
    EXPECT_EQ(word["skipped_ipas"], nlohmann::json::array());
    UtteranceGop utterance{3, 9};
    EXPECT_EQ(keysOf(toJson(utterance)), (std::set<std::string>{"word_count", "phoneme_count"}));
    EXPECT_EQ(roundTrip(utterance), utterance);
}

TEST(GopRecords, ReadingFailsOnMissingListsAndUnknownEnumerationValues) {
    expectDecodeError<WordGop>(R"({"word_index":0,"word_ipa":"a","skipped_ipas":[]})", Kind::missingKey,
                               "phonemes");
    expectDecodeError<UtteranceGop>(R"({"word_count":1,"phoneme_count":1,"reason":"fallback"})",
                                    Kind::badValue, "reason");
    expectDecodeError<UtteranceGop>(R"({"word_count":1,"phoneme_count":1,"label":"Target_match"})",
                                    Kind::badValue, "label");
}

TEST(GopRecords, AlignmentsRoundTripAndAnEmptySpanCannotBeWritten) {
    WordAlignment word{1, "b i", {{"b", 5, 0, 3, -0.1}, {"i", 6, 3, 7, -0.4}}, {"ː"}};
    EXPECT_EQ(roundTrip(word), word);
    word.phonemes[1].logScore = -std::numeric_limits<double>::infinity();
    testing::expectCodingError([&] { toJson(word); }, Kind::unencodableNumber, "phonemes[1].log_score");
}

TEST(GopRecords, EnumerationsMapEveryCaseToItsRawValue) {
    for (const auto& [value, raw] : StringEnumCases<ScoreableReason>::cases) {
        EXPECT_EQ(rawValue(value), raw);
        EXPECT_EQ(fromRawValue<ScoreableReason>(raw), value);
        EXPECT_EQ(fromJson<ScoreableReason>(toJson(value)), value);
    }
    for (const auto& [value, raw] : StringEnumCases<PronunciationLabel>::cases)
        EXPECT_EQ(fromRawValue<PronunciationLabel>(raw), value);
    EXPECT_FALSE(fromRawValue<ScoreableReason>("tooShort"));
}

}  // namespace
}  // namespace tarvello::engine
