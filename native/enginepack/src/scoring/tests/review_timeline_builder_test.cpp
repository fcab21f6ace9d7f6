#include "scoring/review_timeline_builder.hpp"

#include <gtest/gtest.h>

namespace tarvello::engine {
namespace {

namespace B = ReviewTimelineBuilder;

PhonemeGop phoneme(std::string ipa, std::int64_t start, std::int64_t end) {
    PhonemeGop gop;
    gop.ipa = std::move(ipa);
    gop.frameStart = start;
    gop.frameEnd = end;
    gop.score0to100 = 90;
    return gop;
}

WordGop word(std::int64_t index, std::vector<PhonemeGop> phonemes) {
    WordGop gop;
    gop.wordIndex = index;
    gop.wordIpa = "ipa" + std::to_string(index);
    gop.phonemes = std::move(phonemes);
    gop.wordScore0to100 = 80;
    return gop;
}

struct Span {
    std::int64_t start;
    std::int64_t end;
    bool operator==(const Span&) const = default;
};

std::vector<Span> phonemeSpans(const ReviewTimeline& timeline, std::int64_t wordIndex) {
    std::vector<Span> spans;
    for (const auto& p : timeline.phonemes)
        if (p.wordIndex == wordIndex) spans.push_back({p.startMs, p.endMs});
    return spans;
}

Transcription transcript(std::vector<TranscriptWord> words) {
    return {"", std::move(words), {}, {}};
}

TEST(ReviewTimelineBuilder, FrameSpansBecomeMilliseconds) {
    const auto timeline =
        B::forcedAlignmentTimeline(transcript({{"hello", 0.2, 0.4}}), {"h"}, {"x"},
                                   std::vector<WordGop>{word(0, {phoneme("h", 10, 20)})}, 50.0, 2000);
    ASSERT_TRUE(timeline);
    EXPECT_EQ(timeline->source, ReviewTimelineSource::engineForcedAlignment);
    EXPECT_EQ(timeline->durationMs, 2000);
    EXPECT_EQ(phonemeSpans(*timeline, 0), (std::vector<Span>{{200, 400}}));
    EXPECT_EQ(timeline->words[0].word, "hello");
    EXPECT_EQ(timeline->words[0].actualIpa, "x");
    EXPECT_EQ(timeline->words[0].score0to100, 80);
    EXPECT_EQ(timeline->phonemes[0].score0to100, 90);
}

TEST(ReviewTimelineBuilder, NoTimelineWithoutGopsRateOrPhonemes) {
    const std::vector<WordGop> gops{word(0, {phoneme("a", 1, 2)})};
    EXPECT_FALSE(B::forcedAlignmentTimeline({}, {}, {}, gops, 0.0, 1000));
    EXPECT_FALSE(B::forcedAlignmentTimeline({}, {}, {}, gops, std::nullopt, 1000));
    EXPECT_FALSE(B::forcedAlignmentTimeline({}, {}, {}, std::vector<WordGop>{}, 50.0, 1000));
    EXPECT_FALSE(B::forcedAlignmentTimeline({}, {}, {}, std::vector<WordGop>{word(0, {})}, 50.0, 1000));
    const auto skipped = B::forcedAlignmentTimeline(
        {}, {}, {}, std::vector<WordGop>{word(-1, {phoneme("a", 1, 2)}), word(3, {phoneme("b", 2, 3)})}, 50.0,
        1000);
    ASSERT_TRUE(skipped);
    ASSERT_EQ(skipped->words.size(), 1u);
    EXPECT_EQ(skipped->words[0].word, "");
    EXPECT_EQ(skipped->words[0].expectedIpa, "ipa3");
    EXPECT_EQ(skipped->words[0].actualIpa, std::nullopt);
}

TEST(ReviewTimelineBuilder, OverlappingWordIsMovedWithItsPhonemes) {
    // At 1000 frames per second, frames are milliseconds.
    const std::vector<WordGop> gops{word(0, {phoneme("a", 100, 300)}),
                                    word(1, {phoneme("b", 270, 320), phoneme("c", 320, 400)})};
    const auto timeline = B::forcedAlignmentTimeline({}, {}, {}, gops, 1000.0, 1000);
    EXPECT_EQ(timeline->words[1].startMs, 300);
    EXPECT_EQ(timeline->words[1].endMs, 430);
    EXPECT_EQ(phonemeSpans(*timeline, 1), (std::vector<Span>{{300, 350}, {350, 430}}));
}

TEST(ReviewTimelineBuilder, WordsAreCutAtTheAudioEnd) {
    struct Case {
        const char* name;
        std::vector<PhonemeGop> phonemes;
        Span word;
        std::vector<Span> phonemeSpans;
    };
    const std::vector<Case> cases{
        {"crosses the end",
         {phoneme("a", 900, 1000), phoneme("b", 1000, 1100)},
         {900, 1000},
         {{900, 950}, {950, 1000}}},
        {"after the end", {phoneme("a", 1050, 1100)}, {1000, 1000}, {{1000, 1000}}},
        {"no extent after the end", {phoneme("a", 1050, 1050)}, {1050, 1050}, {{1050, 1050}}},
    };
    for (const Case& c : cases) {
        const auto timeline =
            B::forcedAlignmentTimeline({}, {}, {}, std::vector<WordGop>{word(0, c.phonemes)}, 1000.0, 1000);
        ASSERT_TRUE(timeline) << c.name;
        EXPECT_EQ((Span{timeline->words[0].startMs, timeline->words[0].endMs}), c.word) << c.name;
        EXPECT_EQ(phonemeSpans(*timeline, 0), c.phonemeSpans) << c.name;
    }
}

TEST(ReviewTimelineBuilder, RecognizerWindowPlacesAWordWithoutExtent) {
    const std::vector<WordGop> gops{word(0, {phoneme("a", 100, 300)}), word(1, {phoneme("b", 500, 500)})};
    const auto placed = B::forcedAlignmentTimeline(transcript({{"one", 0.1, 0.3}, {"two", 1.20, 1.45}}), {},
                                                   {}, gops, 1000.0, 2000);
    EXPECT_EQ((Span{placed->words[1].startMs, placed->words[1].endMs}), (Span{1200, 1450}));
    EXPECT_EQ(phonemeSpans(*placed, 1), (std::vector<Span>{{1200, 1450}}));
    const auto early = B::forcedAlignmentTimeline(transcript({{"one", 0.1, 0.3}, {"two", 0.25, 0.5}}), {}, {},
                                                  gops, 1000.0, 2000);
    EXPECT_EQ((Span{early->words[1].startMs, early->words[1].endMs}), (Span{500, 500}));
}

TEST(ReviewTimelineBuilder, PlausibleRecognizerWindows) {
    EXPECT_FALSE(B::isPlausibleAsrWindow(40, 0, 1));
    EXPECT_FALSE(B::isPlausibleAsrWindow(70, 0, 4));
    EXPECT_TRUE(B::isPlausibleAsrWindow(500, 0, 3));
    EXPECT_FALSE(B::isPlausibleAsrWindow(60, 700, 3));
    EXPECT_TRUE(B::isPlausibleAsrWindow(90, 700, 3));
    EXPECT_TRUE(B::isPlausibleAsrWindow(60, 1000, 3));
}

TEST(ReviewTimelineBuilder, EstimatedTtsTimeline) {
    const auto timeline = B::estimatedTtsTimeline("one two three", {"w a", "t", "θ"}, 1000);
    EXPECT_EQ(timeline.source, ReviewTimelineSource::ttsEstimate);
    ASSERT_EQ(timeline.words.size(), 3u);
    EXPECT_EQ((Span{timeline.words[0].startMs, timeline.words[0].endMs}), (Span{0, 500}));
    EXPECT_EQ((Span{timeline.words[1].startMs, timeline.words[1].endMs}), (Span{500, 750}));
    EXPECT_EQ((Span{timeline.words[2].startMs, timeline.words[2].endMs}), (Span{750, 1000}));
    EXPECT_EQ(phonemeSpans(timeline, 0), (std::vector<Span>{{0, 250}, {250, 500}}));

    // Words without IPA weigh by letters: "a" weighs 1, "abcdef" weighs 2.
    const auto letters = B::estimatedTtsTimeline("a abcdef", {}, 900);
    EXPECT_EQ(letters.words[0].endMs, 300);
    EXPECT_EQ(letters.words[1].endMs, 900);
    EXPECT_EQ(letters.phonemes.size(), 2u);
    EXPECT_EQ(letters.phonemes[1].ipa, "");
    EXPECT_TRUE(B::estimatedTtsTimeline("  ", {}, -5).words.empty());
    EXPECT_EQ(B::estimatedTtsTimeline("  ", {}, -5).durationMs, 0);
}

TEST(ReviewTimelineBuilder, StitchedEstimateShiftsSegments) {
    const std::vector<TtsRenderSegment> segments{{{"one", "two"}, 0, 400, 0, true},
                                                 {{"three"}, 600, 300, 200, true}};
    std::vector<std::vector<std::string>> asked;
    const auto timeline = B::stitchedTtsEstimate(segments, 900, [&](const std::vector<std::string>& words) {
        asked.push_back(words);
        return std::vector<std::string>(words.size(), "a");
    });
    EXPECT_EQ(asked.size(), 2u);
    ASSERT_EQ(timeline.words.size(), 3u);
    EXPECT_EQ(timeline.words[2].wordIndex, 2);
    EXPECT_EQ((Span{timeline.words[2].startMs, timeline.words[2].endMs}), (Span{600, 900}));
    EXPECT_EQ(timeline.phonemes.back().wordIndex, 2);
    EXPECT_EQ(timeline.durationMs, 900);
}

}  // namespace
}  // namespace tarvello::engine
