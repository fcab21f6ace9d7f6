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
    EXPECT_EQ(scriptWordOverlapDrop({"Ёлка", "Œuvre"}, {"елка", "oeuvre!", "x"}), 2);

    EXPECT_EQ(foldOrthographicVariants("Ёлка ёж"), "Ёлка еж");  // case stays
    EXPECT_EQ(foldOrthographicVariants(QString::fromUtf16(u"\u0219i \u021B")),
              QString::fromUtf16(u"\u015Fi \u0163"));
    EXPECT_EQ(foldOrthographicVariants(QString::fromUtf16(u"\u0623\u0640\u0629\u0649\u0624")),
              QString::fromUtf16(u"\u0627\u0647\u064A\u0648"));
    EXPECT_EQ(foldOrthographicVariants("plain"), "plain");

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

ReviewTimelineWord timed(const QString& word, int startMs, int endMs, int index = 0) {
    return {index, word, startMs, endMs, "", {}, {}, true, {}, {}};
}

TEST(PlanSeam, OverlapInWordsOrTimeBeforeThePriorEnd) {
    // The prior take: four words up to T = 4000.
    const QStringList priorWords{"we", "walked", "home", "slowly"};
    ReviewTimeline prior;
    prior.words = {timed("we", 2000, 2300), timed("walked", 2300, 2800), timed("home", 2900, 3400),
                   timed("slowly", 3400, 3950)};
    const auto chunkOf = [](std::vector<ReviewTimelineWord> words, int offset) {
        ReviewTimeline chunk;
        chunk.audioOffsetMs = offset;
        chunk.words = QList<ReviewTimelineWord>(words.begin(), words.end());
        return chunk;
    };
    struct Case {
        const char* name;
        ReviewTimeline chunk;
        QStringList words;
        int plan;
    };
    const Case cases[] = {
        {"two words heard again in time, other spellings",
         chunkOf({timed("hum", 2950, 3350), timed("slowy", 3420, 3900), timed("then", 4100, 4400)}, 2900),
         {"hum", "slowy", "then"},
         2},
        {"same words, no timeline overlap needed",
         chunkOf({timed("home", 100, 200), timed("slowly", 300, 400), timed("then", 500, 600)}, 2900),
         {"home", "slowly", "then"},
         2},
        {"a repeated word reaching past the end as the last one",
         chunkOf({timed("slowly", 3500, 4200), timed("then", 4200, 4500)}, 3400),
         {"slowly", "then"},
         1},
        {"nothing in common", chunkOf({timed("then", 4100, 4400)}, 3900), {"then"}, 0},
        {"starts at the prior's end", chunkOf({timed("slowly", 3400, 3950)}, 4000), {"slowly"}, 0},
        {"word counts differ: text overlap", chunkOf({timed("x", 0, 1)}, 2900), {"home", "slowly", "and"}, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(planSeam(priorWords, prior, c.chunk, c.words, 4000), c.plan) << c.name;
    EXPECT_EQ(planSeam(priorWords, prior, std::nullopt, {"a"}, 4000), 0);
    EXPECT_EQ(planSeam(priorWords, prior, cases[0].chunk, cases[0].words, 0), 0);
    EXPECT_EQ(planSeam({}, prior, cases[0].chunk, cases[0].words, 4000), 0);
}

}  // namespace
}  // namespace tarvello::app
