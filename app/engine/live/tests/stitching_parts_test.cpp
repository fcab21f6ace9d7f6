// The contour merge across overlapping chunks, the timeline duration, the stable word
// count, the repeated head words of a chunk and the score readers.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

#include "engine/live/stitching_parts.hpp"

namespace tarvello::app {
namespace {

TEST(MergeContourChunk, OverlapFillsGapsAndHopsMustAgree) {
    struct Case {
        const char* name;
        QList<double> chunk;
        int chunkMs, chunkHop;
        StitchedContour prior;
        StitchedContour merged;
    };
    const Case cases[] = {
        {"first chunk takes the chunk's hop", {1, 2, 3}, 30, 10, {}, {{1, 2, 3}, 10}},
        {"overlap frames fill only exact zeros",
         {7, 8, 4, 5},
         20,
         10,
         {{1, 0, 0}, 10},
         {{1, 7, 8, 4, 5}, 10}},
        {"measured prior values stay", {7, 8, 4, 5}, 20, 10, {{1, 2, 3}, 10}, {{1, 2, 3, 4, 5}, 10}},
        {"a zero chunk frame fills nothing", {0, 0, 4}, 10, 10, {{1, 0, 0}, 10}, {{1, 0, 0, 4}, 10}},
        {"conflicting hops pad the advance", {1, 2}, 45, 20, {{5, 6}, 10}, {{5, 6, 0, 0, 0, 0, 0}, 10}},
        {"no chunk values pad the advance", {}, 30, 0, {{5}, 10}, {{5, 0, 0, 0}, 10}},
        {"no chunk values and no prior stay empty", {}, 30, 10, {}, {}},
        {"advance shorter than a hop adds nothing", {}, 4, 10, {{5}, 10}, {{5}, 10}},
        {"advance beyond the chunk takes it whole", {1, 2}, 90, 10, {{9}, 10}, {{9, 1, 2}, 10}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mergeContourChunk(c.chunk, c.chunkMs, c.chunkHop, c.prior), c.merged) << c.name;

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const StitchedContour filled = mergeContourChunk({nan, 3}, 10, 10, {{1, 0}, 10});
    ASSERT_EQ(filled.values.size(), 3);
    EXPECT_TRUE(std::isnan(filled.values[1]));  // a NaN is "not 0.0" and fills the gap
}

TEST(StitchingParts, DurationStableCountOverlapAndScores) {
    ReviewTimeline timeline;
    timeline.durationMs = 1000;
    EXPECT_EQ(reviewTimelineWithDurationAtLeast(timeline, 900), timeline);
    EXPECT_EQ(reviewTimelineWithDurationAtLeast(timeline, 1500)->durationMs, 1500);
    EXPECT_FALSE(reviewTimelineWithDurationAtLeast(std::nullopt, 1500));

    EXPECT_EQ(mergeStableWordCount(0, 4, 10, 3), 7);  // none given: every kept word
    EXPECT_EQ(mergeStableWordCount(9, 4, 10, 3), 7);  // at most the kept words
    EXPECT_EQ(mergeStableWordCount(2, 4, 10, 3), 5);
    EXPECT_EQ(mergeStableWordCount(2, 4, 4, 3), 4);

    EXPECT_EQ(scriptWordOverlapDrop({"we", "went", "to", "the", "Park."}, {"to", "the", "park", "today"}), 3);
    EXPECT_EQ(scriptWordOverlapDrop({"a", "b"}, {"c", "a"}), 0);
    EXPECT_EQ(scriptWordOverlapDrop({"a", "..."}, {"!", "b"}), 1);  // both normalise to ""
    EXPECT_EQ(scriptWordOverlapDrop({}, {"a"}), 0);

    EXPECT_EQ(extractUtteranceScore(nlohmann::json{{"utterance_score_0_100", 87.9}}), 87);
    EXPECT_EQ(extractUtteranceScore(nlohmann::json{{"utterance_score_0_100", 140}}), 100);
    EXPECT_EQ(extractUtteranceScore(nlohmann::json{{"utterance_score_0_100", -3}}), 0);
    EXPECT_FALSE(extractUtteranceScore(nlohmann::json{{"utterance_score_0_100", "90"}}));
    EXPECT_FALSE(extractUtteranceScore(std::nullopt));
    EXPECT_EQ(hesitationRatio(nlohmann::json{{"gop_competitor_blank_frame_ratio", 1.4}}), 1.0);
    EXPECT_EQ(hesitationRatio(nlohmann::json{{"gop_competitor_blank_frame_ratio", 0.25}}), 0.25);
    EXPECT_FALSE(hesitationRatio(nlohmann::json{{"gop_competitor_blank_frame_ratio", nullptr}}));
    EXPECT_FALSE(hesitationRatio(nlohmann::json::array()));
}

TEST(StitchingParts, TimelineTrimsAndMergeKeepWordIndexesConsistent) {
    ReviewTimeline chunk;
    chunk.source = "engine_forced_alignment";
    chunk.durationMs = 1200;
    chunk.audioOffsetMs = 300;
    for (int w = 0; w < 3; ++w) {
        chunk.words.append(
            {w, QStringLiteral("w%1").arg(w), w * 300, w * 300 + 250, "", {}, 70 + w, true, {}, {}});
        chunk.phonemes.append(
            {w, QStringLiteral("w%1").arg(w), "a", w * 300, w * 300 + 100, 60, true, {}, {}});
    }
    const auto head = trimTimelineFromHead(chunk, 2);
    ASSERT_EQ(head->words.size(), 1);
    EXPECT_EQ(head->words[0].word, "w2");
    EXPECT_EQ(head->words[0].wordIndex, 0);
    EXPECT_EQ(head->phonemes.size(), 1);
    EXPECT_EQ(head->phonemes[0].wordIndex, 0);
    EXPECT_EQ(head->audioOffsetMs, 300);
    EXPECT_TRUE(trimTimelineFromHead(chunk, 5)->words.isEmpty());
    EXPECT_EQ(trimTimelineFromHead(chunk, 0), chunk);

    const auto tail = trimTimelineFromTail(chunk, 1);
    EXPECT_EQ(tail->words.size(), 1);
    EXPECT_EQ(tail->phonemes.size(), 1);
    EXPECT_EQ(tail->durationMs, 1200);
    EXPECT_FALSE(trimTimelineFromTail(std::nullopt, 1));

    ReviewTimeline prior = *tail;
    prior.source = "tts_estimate";
    prior.durationMs = 5000;
    const auto merged = mergeReviewTimeline(prior, head, 4000);
    EXPECT_EQ(merged->source, "engine_forced_alignment");
    EXPECT_EQ(merged->words.size(), 2);
    EXPECT_EQ(merged->durationMs, 5000);
    EXPECT_EQ(merged->audioOffsetMs, 0);
    EXPECT_EQ(mergeReviewTimeline(std::nullopt, head, 4000)->durationMs, 4000);
    EXPECT_EQ(mergeReviewTimeline(prior, std::nullopt, 6000)->durationMs, 6000);
    EXPECT_EQ(mergeReviewTimeline(prior, std::nullopt, 6000)->source, "tts_estimate");

    EXPECT_EQ(wordIpasForChunk({"a", "b"}, 3), QStringList({"a", "b", ""}));
    EXPECT_EQ(wordIpasForChunk({"a", "b"}, 1), QStringList({"a"}));
    EXPECT_TRUE(wordIpasForChunk({"a"}, 0).isEmpty());
    EXPECT_EQ(skipFromList({"a", "b", "c"}, 2), QStringList({"c"}));
    EXPECT_TRUE(skipFromList({"a", "b"}, 2).isEmpty());
    EXPECT_EQ(skipFromList({"a"}, -1), QStringList({"a"}));

    const QList<AccentMarker> markers{{0, "a", "x", "y", 1}, {2, "c", "x", "y", 1}};
    const QList<AccentMarker> shifted = shiftMarkers(markers, 1, 10);
    ASSERT_EQ(shifted.size(), 1);
    EXPECT_EQ(shifted[0].wordIndex, 11);
    EXPECT_EQ(shiftMarkers(markers, 0, 0), markers);
}

}  // namespace
}  // namespace tarvello::app
