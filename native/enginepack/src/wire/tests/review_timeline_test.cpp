#include <limits>

#include "wire/review_timeline_json.hpp"
#include "wire_test_support.hpp"

namespace tarvello::engine {
namespace {

using Kind = WireCodingError::Kind;
using testing::expectDecodeError;
using testing::roundTrip;

ReviewTimeline sampleTimeline() {
    return ReviewTimeline{
        ReviewTimelineSource::engineForcedAlignment,
        900,
        0,
        {{0, "hello", 0, 350, "h ə l oʊ", "h e l oʊ", 72, true, std::nullopt,
          PronunciationLabel::likelyIssue},
         {1, "you", 400, 600, "j uː"}},
        {{0, "hello", "h", 100, 160, 90, true, std::nullopt, PronunciationLabel::targetMatch},
         {1, "you", "j", 400, 480}},
    };
}

TEST(ReviewTimeline, ReadsHandWrittenJson) {
    auto timeline = fromJson<ReviewTimeline>(nlohmann::json::parse(R"({
        "source": "tts_estimate", "duration_ms": 1200, "audio_offset_ms": 300,
        "words": [{"word_index": 0, "word": "hi", "start_ms": 300, "end_ms": 700, "expected_ipa": "h aɪ",
                   "score_0_100": 55, "scoreable": false, "reason": "noisy", "label": "clarity_risk"}],
        "phonemes": [{"word_index": 0, "word": "hi", "ipa": "aɪ", "start_ms": 450, "end_ms": 700}]})"));
    EXPECT_EQ(timeline.source, ReviewTimelineSource::ttsEstimate);
    EXPECT_EQ(timeline.durationMs, 1200);
    EXPECT_EQ(timeline.audioOffsetMs, 300);
    ASSERT_EQ(timeline.words.size(), 1u);
    EXPECT_EQ(timeline.words[0],
              (ReviewTimelineWord{0, "hi", 300, 700, "h aɪ", std::nullopt, 55, false, ScoreableReason::noisy,
                                  PronunciationLabel::clarityRisk}));
    EXPECT_EQ(timeline.phonemes, (std::vector<ReviewTimelinePhoneme>{{0, "hi", "aɪ", 450, 700}}));
}

TEST(ReviewTimeline, RoundTripsAndAlwaysWritesItsLists) {
    auto timeline = sampleTimeline();
    EXPECT_EQ(roundTrip(timeline), timeline);
    auto empty = toJson(ReviewTimeline{ReviewTimelineSource::ttsEstimate, 0, 0, {}, {}});
    EXPECT_EQ(
        empty,
        nlohmann::json::parse(
            R"({"source":"tts_estimate","duration_ms":0,"audio_offset_ms":0,"words":[],"phonemes":[]})"));
    EXPECT_EQ(testing::keysOf(toJson(timeline.words[1])),
              (std::set<std::string>{"word_index", "word", "start_ms", "end_ms", "expected_ipa"}));
}

TEST(ReviewTimeline, ReadingFailsWithoutPhonemesOrWithAnUnknownSource) {
    expectDecodeError<ReviewTimeline>(
        R"({"source":"tts_estimate","duration_ms":1,"audio_offset_ms":0,"words":[]})", Kind::missingKey,
        "phonemes");
    expectDecodeError<ReviewTimeline>(
        R"({"source":"tts","duration_ms":1,"audio_offset_ms":0,"words":[],"phonemes":[]})", Kind::badValue,
        "source");
}

TEST(ReviewTimelineOffset, ShiftsEveryTimeAndKeepsEverythingElse) {
    auto timeline = sampleTimeline();
    auto shifted = timeline.offsetBy(1200);
    EXPECT_EQ(shifted.audioOffsetMs, 1200);
    EXPECT_EQ(shifted.durationMs, 900);
    EXPECT_EQ(shifted.source, timeline.source);
    EXPECT_EQ(shifted.words[0].startMs, 1200);
    EXPECT_EQ(shifted.words[0].endMs, 1550);
    EXPECT_EQ(shifted.phonemes[0].startMs, 1300);
    EXPECT_EQ(shifted.phonemes[0].endMs, 1360);
    EXPECT_EQ(shifted.phonemes[0].score0to100, 90);
    EXPECT_EQ(shifted.words[1].actualIpa, std::nullopt);
    EXPECT_EQ(shifted.words[1].score0to100, std::nullopt);
    // Only the times differ.
    auto back = shifted;
    for (std::size_t i = 0; i < back.words.size(); ++i) {
        back.words[i].startMs = timeline.words[i].startMs;
        back.words[i].endMs = timeline.words[i].endMs;
    }
    for (std::size_t i = 0; i < back.phonemes.size(); ++i) {
        back.phonemes[i].startMs = timeline.phonemes[i].startMs;
        back.phonemes[i].endMs = timeline.phonemes[i].endMs;
    }
    back.audioOffsetMs = 0;
    EXPECT_EQ(back, timeline);
    EXPECT_EQ(timeline.words[0].startMs, 0);  // receiver unchanged
}

TEST(ReviewTimelineOffset, ZeroEmptyNegativeAndRepeatedShifts) {
    auto timeline = sampleTimeline();
    EXPECT_EQ(timeline.offsetBy(0), timeline);
    auto empty = ReviewTimeline{ReviewTimelineSource::ttsEstimate, 700, 100, {}, {}}.offsetBy(500);
    EXPECT_EQ(empty, (ReviewTimeline{ReviewTimelineSource::ttsEstimate, 700, 600, {}, {}}));
    EXPECT_EQ(timeline.offsetBy(-300).phonemes[0].startMs, -200);
    EXPECT_EQ(timeline.offsetBy(250).offsetBy(-1000), timeline.offsetBy(-750));
}

TEST(ReviewTimelineOffset, SaturatesInsteadOfOverflowing) {
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    auto shifted = sampleTimeline().offsetBy(max);
    EXPECT_EQ(shifted.audioOffsetMs, max);
    EXPECT_EQ(shifted.words[0].endMs, max);
    EXPECT_EQ(shifted.offsetBy(min).words[0].startMs, -1);
    EXPECT_EQ(sampleTimeline().offsetBy(-1).offsetBy(min).words[0].startMs, min);
}

}  // namespace
}  // namespace tarvello::engine
