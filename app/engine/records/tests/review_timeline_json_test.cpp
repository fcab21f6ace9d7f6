/*
 * Checks reading and writing the review timeline as JSON, and the two functions that move its
 * times. Reading sorts input three ways: no timeline at all, list entries passed over, and kinds
 * that throw. Writing is compared as exact text and then read back. Scaling and shifting each
 * return a new timeline, so one value can serve several checks.
 */
#include <gtest/gtest.h>

#include "data/prosody/records/json_reading.hpp"
#include "data/prosody/records/review_timeline_json.hpp"

namespace tarvello::app {
namespace {

using nlohmann::json;

// Sets the index, text and times, and leaves the remaining fields at the record's own defaults,
// since moving a timeline is about times and indexes.
ReviewTimelineWord word(int index, const QString& text, int start, int end) {
    ReviewTimelineWord w;
    w.wordIndex = index;
    w.word = text;
    w.startMs = start;
    w.endMs = end;
    return w;
}

ReviewTimelinePhoneme phoneme(int index, const QString& ipa, int start, int end) {
    ReviewTimelinePhoneme p;
    p.wordIndex = index;
    p.word = "a";
    p.ipa = ipa;
    p.startMs = start;
    p.endMs = end;
    return p;
}

TEST(ReviewTimelineRead, AbsentUnlessAnObjectWithASource) {
    // The last two rows hold a word entry, so it is the missing or empty source that makes them
    // absent, not a lack of content.
    const json cases[] = {json::array(), json("text"), json(nullptr),
                          json{{"words", json::array({json::object()})}},
                          json{{"source", ""}, {"words", json::array({json::object()})}}};
    for (const json& value : cases) EXPECT_FALSE(reviewTimelineFromJson(value)) << value.dump();
}

TEST(ReviewTimelineRead, SkipsNonObjectsAndAppliesDefaults) {
    const json value{{"source", "tts_estimate"},
                     {"duration_ms", 1200.7},
                     {"words", json::array({7, json{{"word", "hi"}, {"score_0_100", 87.9}}})},
                     {"phonemes", json::array({json{{"ipa", "h"}, {"start_ms", 5}}})}};
    const std::optional<ReviewTimeline> t = reviewTimelineFromJson(value);
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->isEstimated());
    EXPECT_EQ(t->durationMs, 1200);
    ASSERT_EQ(t->words.size(), 1);
    EXPECT_EQ(t->words[0],
              (ReviewTimelineWord{0, "hi", 0, 0, "", std::nullopt, 87, true, std::nullopt, std::nullopt}));
    ASSERT_EQ(t->phonemes.size(), 1);
    EXPECT_EQ(t->phonemes[0].startMs, 5);
    EXPECT_TRUE(t->phonemes[0].scoreable);

    // A non-object entry such as the 7 above is passed over, but a time given as text, or a list
    // that is a number, throws.
    EXPECT_THROW(
        reviewTimelineFromJson(json{{"source", "s"}, {"words", json::array({json{{"start_ms", "1"}}})}}),
        JsonTypeError);
    EXPECT_THROW(reviewTimelineFromJson(json{{"source", "s"}, {"phonemes", 3}}), JsonTypeError);
}

TEST(ReviewTimelineWrite, RoundTripsWithOptionalKeysOnlyWhenPresent) {
    // The phoneme has no score and is not scoreable: its score key vanishes, while
    // "scoreable":false is still written.
    ReviewTimeline t{"engine_forced_alignment",
                     900,
                     0,
                     {{0, "hi", 0, 200, "haɪ", std::nullopt, 80, true, std::nullopt, "target_match"}},
                     {{0, "hi", "h", 0, 90, std::nullopt, false, "edge", std::nullopt}}};
    const nlohmann::ordered_json out = toJson(t);
    EXPECT_EQ(
        out.dump(),
        R"({"source":"engine_forced_alignment","duration_ms":900,"audio_offset_ms":0,)"
        R"("words":[{"word_index":0,"word":"hi","start_ms":0,"end_ms":200,"expected_ipa":"haɪ",)"
        R"("score_0_100":80,"scoreable":true,"label":"target_match"}],)"
        R"("phonemes":[{"word_index":0,"word":"hi","ipa":"h","start_ms":0,"end_ms":90,"scoreable":false,)"
        R"("reason":"edge"}]})");
    // Parsing into plain json loses the key order, which doesn't matter here because records are
    // compared, not text.
    EXPECT_EQ(reviewTimelineFromJson(json::parse(out.dump())), t);
}

TEST(ReviewTimelineMove, TimeScaledAndShifted) {
    const ReviewTimeline t{"s", 1000, 101, {word(0, "a", 100, 250)}, {phoneme(0, "a", 101, 250)}};
    // NaN and infinity leave the timeline unchanged. For 1.00005, rounding alone would also give
    // these numbers, as 1000 becomes 1000.05.
    for (double factor : {1.00005, std::nan(""), HUGE_VAL}) EXPECT_EQ(timeScaled(t, factor), t) << factor;

    const ReviewTimeline doubled = timeScaled(t, 2.0);
    EXPECT_EQ(doubled.words[0].startMs, 200);
    EXPECT_EQ(doubled.words[0].endMs, 500);
    EXPECT_EQ(doubled.durationMs, 2000);
    // 101 is odd so that the factor lands on a half: 101 * 1.5 = 151.5. The audio offset is scaled
    // by the same rule.
    const ReviewTimeline slower = timeScaled(t, 1.5);
    EXPECT_EQ(slower.phonemes[0].startMs, 152);  // 151.5 rounds up
    EXPECT_EQ(slower.audioOffsetMs, 152);

    EXPECT_EQ(shifted(t, 0, 0), t);
    // Shifting by 1000 ms and three words moves times, indexes and the audio offset, but the
    // duration stays 500 because it is a length, not a position.
    const ReviewTimeline moved =
        shifted(ReviewTimeline{"s", 500, 0, {word(0, "a", 0, 200)}, {phoneme(0, "a", 0, 200)}}, 1000, 3);
    EXPECT_EQ(moved.words[0].wordIndex, 3);
    EXPECT_EQ(moved.words[0].startMs, 1000);
    EXPECT_EQ(moved.words[0].endMs, 1200);
    EXPECT_EQ(moved.phonemes[0].wordIndex, 3);
    EXPECT_EQ(moved.audioOffsetMs, 1000);
    EXPECT_EQ(moved.durationMs, 500);
}

}  // namespace
}  // namespace tarvello::app
