/*
 * Checks how a review score is derived from a transcript, an optional sentence prosody analysis
 * and a policy. The cases follow the evidence for single metrics into a trace with a status,
 * score, coverage and reason, and then into weighted pillars and an overall score. A metric
 * without enough evidence stays visible in its trace but is left out of the totals. Small builders
 * supply a uniform policy, phoneme alignments and sentence reviews, so a case states just the
 * values it depends on.
 */
#include <gtest/gtest.h>

#include "engine/review/review_score.hpp"

namespace tarvello::app {
namespace {

using json = nlohmann::ordered_json;
using M = ReviewMetricId;

// Every metric scored at weight 10 with no coverage floor; `edit` adjusts single metrics.
ReviewScorePolicy policy(std::function<void(ReviewScorePolicy&)> edit = {}) {
    ReviewScorePolicy p;
    p.id = "test-policy";
    p.language = "en";
    for (const auto id : kReviewMetricIds)
        p.metrics.emplace_back(
            id, ReviewMetricPolicy{ReviewMetricMode::scored, 10, 0, {{ReviewScorePillar::meaning, 1}}});
    // The default is an empty function, and calling one throws, hence the test.
    if (edit) edit(p);
    return p;
}

// Returns a reference into the policy itself so that a case can change the metric in place. It
// stays valid as long as the policy lives and its metric list does not grow.
ReviewMetricPolicy& metric(ReviewScorePolicy& p, M id) {
    for (auto& [m, policy] : p.metrics)
        if (m == id) return policy;
    throw std::logic_error("no metric");
}

// A word index of -1 stands for a phoneme that belongs to no word.
PhonemeAlignment phone(int word, int start, int end) {
    return {word, "a", start, end, 80, true, {}, {}};
}

SentenceProsodyReview review(int index, ProsodyResultStatus status) {
    SentenceProsodyReview r;
    r.target.sentenceIndex = index;
    r.status = status;
    return r;
}

// A word's weight is its number of aligned phonemes, or 1 if it has none, and a word without a
// score takes no part. The result is the lowest score at which the running weight reaches half the
// total.
TEST(DetailTranscriptScore, WeightedMedianByAlignedPhonemes) {
    DetailTranscript t;
    t.words = {"a", "b", "c"};
    t.wordScores = {60, 90, std::nullopt};
    EXPECT_EQ(detailTranscriptPronunciationScore(t, 10), 60);  // weights 1 and 1: 60 reaches half
    // The second word now weighs 2, so 60 covers 1 of 3 and falls short of 1.5, and 90 is the
    // median. The two phonemes without a word add no weight.
    t.phonemeAlignments = {phone(1, 0, 1), phone(1, 1, 2), phone(-1, 0, 1), phone(-1, 0, 1)};
    EXPECT_EQ(detailTranscriptPronunciationScore(t, 10), 90);  // weights 1 and 2: W/2 = 1.5
    // With no scored word left, the fallback passed in is returned, and if that is unset too there
    // is no score.
    t.wordScores = {std::nullopt};
    EXPECT_EQ(detailTranscriptPronunciationScore(t, 10), 10);
    EXPECT_EQ(detailTranscriptPronunciationScore(t, std::nullopt), std::nullopt);
}

TEST(ReviewScore, AnEmptyScriptedTakeGivesEachMetricsOwnReason) {
    DetailTranscript t;
    // An index list that is set but empty marks a scripted take in which nothing was aligned. Left
    // unset, as in most cases below, it means there was no script.
    t.scriptToRecognized = OptionalIndexes{};
    t.recognizedToScript = OptionalIndexes{};
    const auto strict = policy([](auto& p) { metric(p, M::pronunciation).minCoverage = 0.5; });
    const auto r = deriveReviewScore(70, strict, std::nullopt, t);
    const std::pair<M, const char*> reasons[] = {
        {M::pronunciation, "insufficient_word_score_coverage"},
        {M::readingAccuracy, "script_alignment_omissions_and_insertions"},
        {M::sentenceMelody, "no_sentence_prosody_analysis"},
        {M::commaPauses, "no_comma_boundary"},
        {M::lexicalStress, "no_independent_stress_comparison"},
        {M::fluency, "hesitation_evidence_unavailable"},
    };
    for (const auto& [id, reason] : reasons) {
        EXPECT_EQ(r.traceFor(id).reason, reason) << reviewMetricKey(id);
        EXPECT_EQ(r.traceFor(id).status, ReviewMetricStatus::unavailable) << reviewMetricKey(id);
    }
    // The fallback 70 stays in the trace although the metric is unavailable: no word was scored,
    // so the coverage of 0 is under the floor of 0.5. A score in a trace therefore does not show
    // that it counted.
    EXPECT_EQ(r.traceFor(M::pronunciation).score0to100, 70);
    EXPECT_EQ(r.traceFor(M::pronunciation).coverage, 0);
    EXPECT_FALSE(r.traceFor(M::readingAccuracy).score0to100);
    EXPECT_EQ(r.overallScore0to100, std::nullopt);
    // With no floor the fallback counts.
    EXPECT_EQ(deriveReviewScore(70, policy(), std::nullopt, t).traceFor(M::pronunciation).status,
              ReviewMetricStatus::scored);
    EXPECT_EQ(deriveReviewScore(std::nullopt, policy(), std::nullopt, t).traceFor(M::pronunciation).reason,
              "no_scoreable_word_pronunciation");
}

// Reading accuracy has a weight of 20 but no script to measure, so 80 of the 100 configured points
// count, a coverage of 0.8. The overall score is (80×40 + 60×40) / 80 = 70, taken over the weight
// that counted and not over 100.
TEST(ReviewScore, OverallIsTheWeightedMeanWhenEnoughWeightCounts) {
    DetailTranscript t;
    t.words = {"one", "two"};
    t.wordScores = {80, 80};
    t.hesitationRatio = 0.4;  // fluency 60
    const auto p = policy([](auto& p) {
        // Switches every metric off first, so the three set below are the only ones that add
        // configured weight.
        for (auto& [id, m] : p.metrics) m.mode = ReviewMetricMode::disabled;
        metric(p, M::pronunciation) = {ReviewMetricMode::scored, 40, 0, {{ReviewScorePillar::clarity, 1}}};
        metric(p, M::readingAccuracy) = {ReviewMetricMode::scored, 20, 0, {{ReviewScorePillar::meaning, 1}}};
        metric(p, M::fluency) = {ReviewMetricMode::scored,
                                 40,
                                 0,
                                 {{ReviewScorePillar::clarity, 0.5}, {ReviewScorePillar::native, 1}}};
    });
    const auto r = deriveReviewScore(std::nullopt, p, std::nullopt, t);  // free speech: no reading accuracy
    EXPECT_EQ(r.configuredWeight, 100);
    EXPECT_EQ(r.scoredWeight, 80);
    EXPECT_EQ(r.overallScore0to100, 70);
    // Meaning is fed by reading accuracy alone here and so has no score, while native is fed by
    // fluency alone and equals its 60. Fluency enters clarity with half its weight, 20.
    EXPECT_EQ(r.pillar(ReviewScorePillar::meaning), std::nullopt);
    EXPECT_EQ(r.pillar(ReviewScorePillar::native), 60);
    EXPECT_EQ(r.pillar(ReviewScorePillar::clarity), 73);  // (80×40 + 60×20) / 60 = 73.3
    EXPECT_EQ(r.traceFor(M::commaPauses).reason, "disabled_by_language_policy");
    EXPECT_EQ(r.toJson()["score_coverage"], 0.8);

    // Below the weight coverage there is no overall score, but pillars stay.
    auto strict = p;
    // The coverage of 0.8 is now just under the requirement of 0.85.
    strict.formula.minOverallWeightCoverage = 0.85;
    const auto below = deriveReviewScore(std::nullopt, strict, std::nullopt, t);
    EXPECT_EQ(below.overallScore0to100, std::nullopt);
    EXPECT_EQ(below.pillar(ReviewScorePillar::native), 60);
}

// Status, score and counting are separate. A hesitation ratio of 0.25 gives a fluency of 75. At
// weight 0 the metric is still reported as scored, an informational one keeps its score, and a
// disabled one loses it; none of these three adds scored weight.
TEST(ReviewScore, ModesDecideStatusAndCounting) {
    DetailTranscript t;
    t.hesitationRatio = 0.25;
    struct Case {
        ReviewMetricMode mode;
        double weight;
        ReviewMetricStatus status;
        std::optional<double> score;
        bool counts;
    };
    const Case cases[] = {
        {ReviewMetricMode::scored, 10, ReviewMetricStatus::scored, 75, true},
        {ReviewMetricMode::scored, 0, ReviewMetricStatus::scored, 75, false},
        {ReviewMetricMode::informational, 10, ReviewMetricStatus::informational, 75, false},
        {ReviewMetricMode::disabled, 10, ReviewMetricStatus::disabled, std::nullopt, false},
    };
    for (const auto& c : cases) {
        const auto p = policy([&](auto& p) {
            // The other metrics are informational so that they add nothing to the configured
            // weight, which then shows fluency's share alone.
            for (auto& [id, m] : p.metrics) m.mode = ReviewMetricMode::informational;
            metric(p, M::fluency).mode = c.mode;
            metric(p, M::fluency).weight = c.weight;
        });
        const auto r = deriveReviewScore(std::nullopt, p, std::nullopt, t);
        const auto& trace = r.traceFor(M::fluency);
        EXPECT_EQ(trace.status, c.status) << int(c.mode);
        EXPECT_EQ(trace.score0to100, c.score) << int(c.mode);
        EXPECT_EQ(r.scoredWeight, c.counts ? 10 : 0) << int(c.mode);
        EXPECT_EQ(r.configuredWeight, c.mode == ReviewMetricMode::scored ? c.weight : 0) << int(c.mode);
    }
}

// An omission costs a whole script word and an insertion half of one. For 2 and 3 in ten words
// that is 3.5 / 10, which leaves 65. For 3 and 20 the cost is 13 / 10, and the score stops at 0.
TEST(ReviewScore, ReadingAccuracyPenalisesOmissionsAndInsertions) {
    struct Case {
        int omissions, insertions;
        double score;
    };
    for (const auto& c : {Case{2, 3, 65}, Case{3, 20, 0}, Case{0, 0, 100}}) {
        DetailTranscript t;
        OptionalIndexes s2r, r2s;
        // Empty script entries are the omissions, and empty recognised entries are the insertions.
        // The matched recognised words all point to 0, since the counts depend just on whether an
        // entry is set.
        for (int i = 0; i < 10; ++i) s2r.push_back(i < c.omissions ? std::nullopt : std::optional<int>(i));
        for (int j = 0; j < 10 - c.omissions + c.insertions; ++j)
            r2s.push_back(j < c.insertions ? std::nullopt : std::optional<int>(0));
        t.scriptToRecognized = s2r;
        t.recognizedToScript = r2s;
        const auto trace =
            deriveReviewScore(std::nullopt, policy(), std::nullopt, t).traceFor(M::readingAccuracy);
        EXPECT_DOUBLE_EQ(*trace.score0to100, c.score) << c.omissions << "/" << c.insertions;
        EXPECT_EQ(trace.evidence["omissions"], c.omissions);
        // There is one item per script word and one more per inserted word.
        EXPECT_EQ(trace.items.size(), std::size_t(10 + c.insertions));
    }
}

// Either half of the sentences or four comparable ones are enough. Three of ten meet neither
// condition, yet their mean is still reported. Four of twenty have a coverage of only 0.2 and pass
// by number.
TEST(ReviewScore, SentenceMelodyNeedsCoverageOrFourComparableSentences) {
    struct Case {
        int comparable, total;
        const char* reason;
        ReviewMetricStatus status;
        std::optional<double> mean;
    };
    const Case cases[] = {
        {3, 10, "insufficient_comparable_sentence_coverage", ReviewMetricStatus::unavailable, 280.0 / 3},
        {4, 20, "language_gated_sentence_event_comparison", ReviewMetricStatus::scored, 90},
        {0, 2, "no_comparison_gated_sentence", ReviewMetricStatus::unavailable, std::nullopt},
    };
    for (const auto& c : cases) {
        SentenceProsodyAnalysis a;
        // The comparable sentences come first and alternate between a match at 100 and a partial
        // match at 80. Three give 280 / 3 and four give 90. The rest are observed only, so they
        // count in the total but not in the mean.
        for (int i = 0; i < c.total; ++i)
            a.sentences.append(review(
                i, i < c.comparable ? (i % 2 ? ProsodyResultStatus::partialMatch : ProsodyResultStatus::match)
                                    : ProsodyResultStatus::observeOnly));
        const auto p = policy([](auto& p) { metric(p, M::sentenceMelody).minCoverage = 0.5; });
        const auto trace =
            deriveReviewScore(std::nullopt, p, a, DetailTranscript{}).traceFor(M::sentenceMelody);
        EXPECT_EQ(trace.reason, c.reason) << c.comparable;
        EXPECT_EQ(trace.status, c.status) << c.comparable;
        EXPECT_EQ(trace.score0to100.has_value(), c.mean.has_value()) << c.comparable;
        if (c.mean) {
            EXPECT_DOUBLE_EQ(*trace.score0to100, *c.mean);
        }
        EXPECT_EQ(trace.sentenceIndices.size(), std::size_t(c.comparable));
    }
}

// The gap runs from the latest end among a word's phonemes to the start of the next word. After
// "Well," it is 300 - 100 = 200. The second word ends at 500, not 400, and the third starts at
// 450, so the negative gap becomes 0.
TEST(ReviewScore, CommaPausesMeasureTheGapAfterEachComma) {
    DetailTranscript t;
    t.words = {"Well,", "then， ", "we,", "go,"};  // the last comma is no boundary
    t.phonemeAlignments = {phone(0, 0, 100), phone(1, 300, 400), phone(1, 350, 500), phone(2, 450, 600)};
    const auto trace = deriveReviewScore(std::nullopt, policy(), std::nullopt, t).traceFor(M::commaPauses);
    EXPECT_EQ(trace.evidence["comma_boundaries"], 3);
    // The last word has no phonemes, so the boundary after "we," has no timing. It lowers the
    // coverage to 2 / 3 but does not count against the score, which is one good pause of two
    // measured.
    EXPECT_EQ(trace.evidence["measured_boundaries"], 2);
    EXPECT_EQ(trace.evidence["pause_ms_by_word"], (json{{"0", 200}, {"1", 0}}));  // overlap gives 0
    ASSERT_EQ(trace.items.size(), 3u);
    EXPECT_EQ(trace.items[0]["result"], "inside_informational_range");
    EXPECT_EQ(trace.items[1]["result"], "outside_informational_range");
    // The full-width comma is recognised even before a trailing space, and is reported as a plain
    // one.
    EXPECT_EQ(trace.items[1]["punctuation"], ",");
    EXPECT_EQ(trace.items[2]["result"], "timing_unavailable");
    EXPECT_DOUBLE_EQ(*trace.score0to100, 50);
    EXPECT_EQ(trace.toJson()["coverage"], 0.667);
}

// Stress is compared where both indexes are known, which is words 0 and 1: one agrees and one does
// not, giving 50. Word 2 lacks a spoken index, and word 3 lies past the end of the expected list.
// A hesitation ratio above 1 gives a fluency of 0, not a negative score.
TEST(ReviewScore, StressAndFluencyScores) {
    DetailTranscript t;
    t.words = {"a", "b", "c", "d"};
    t.expectedStressOrthoIndexes = {1, 2, 0};
    t.spokenStressOrthoIndexes = {1, 3, std::nullopt, 2};
    t.hesitationRatio = 1.4;
    const auto r = deriveReviewScore(std::nullopt, policy(), std::nullopt, t);
    EXPECT_DOUBLE_EQ(*r.traceFor(M::lexicalStress).score0to100, 50);
    EXPECT_EQ(r.traceFor(M::lexicalStress).wordIndices, (std::vector<int>{0, 1}));
    EXPECT_DOUBLE_EQ(*r.traceFor(M::fluency).score0to100, 0);
}

// Scores become whole numbers in the JSON form, while a coverage may keep decimals, such as the
// 0.667 above. The pillars are computed from the unrounded metric scores, so rounding has to stay
// the last step.
TEST(ReviewScore, JsonFormsKeepKeyOrderAndRoundTheScoresOnly) {
    DetailTranscript t;
    t.words = {"a", "b", "c"};
    t.wordScores = {72, 73};  // median 72
    t.expectedStressOrthoIndexes = {0, 0, 0};
    t.spokenStressOrthoIndexes = {0, 0, 1};  // 66.67
    const auto r = deriveReviewScore(std::nullopt, policy(), std::nullopt, t);
    const json j = r.toJson();
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"version", "policy_id", "language", "overall_score_0_100",
                                              "scored_weight", "configured_weight", "score_coverage",
                                              "pillars", "metrics"}));
    const json stress = r.traceFor(M::lexicalStress).toJson();
    EXPECT_EQ(stress["score_0_100"], 67);
    EXPECT_TRUE(stress["score_0_100"].is_number_integer());
    EXPECT_EQ(stress["coverage"], 1);
    const json fluency = r.traceFor(M::fluency).toJson();
    // A metric without a score or items leaves those keys out, whereas a pillar without a score is
    // written as null. Readers of the JSON have to handle both forms.
    EXPECT_FALSE(fluency.contains("score_0_100"));
    EXPECT_FALSE(fluency.contains("items"));
    // (72 + 66.67) / 2 = 69.3; the rounded stress score would give 69.5.
    EXPECT_EQ(j["pillars"], (json{{"meaning", 69}, {"native", nullptr}, {"clarity", nullptr}}));
}

}  // namespace
}  // namespace tarvello::app
