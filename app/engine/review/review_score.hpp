#pragma once

// A take's review score: six independently measured metric traces, the overall score as the
// weighted mean of the traces the policy lets count (given only when enough of the configured
// weight counted) and three pillar scores through each metric's pillar shares.

#include <nlohmann/json.hpp>

#include <QString>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/prosody/melody/sentence_prosody.hpp"
#include "engine/review/detail_transcript.hpp"
#include "engine/review/review_score_policy.hpp"

namespace tarvello::app {

enum class ReviewMetricStatus { scored, informational, unavailable, disabled };
std::string reviewMetricStatusName(ReviewMetricStatus status);

struct ReviewMetricTrace {
    ReviewMetricId metric = ReviewMetricId::pronunciation;
    ReviewMetricStatus status = ReviewMetricStatus::unavailable;
    ReviewMetricMode configuredMode = ReviewMetricMode::disabled;
    double configuredWeight = 0;
    double coverage = 0;
    std::optional<double> score0to100;  // unrounded
    std::string reason;
    nlohmann::ordered_json evidence = nlohmann::ordered_json::object();
    std::vector<nlohmann::ordered_json> items;
    std::vector<int> wordIndices;
    std::vector<int> sentenceIndices;

    nlohmann::ordered_json toJson() const;
};

struct ReviewScoreResult {
    int version = 1;
    std::string policyId;
    QString language;
    std::optional<int> overallScore0to100;
    double scoredWeight = 0;
    double configuredWeight = 0;
    std::vector<std::pair<ReviewScorePillar, std::optional<int>>> pillars;  // meaning, native, clarity
    std::vector<ReviewMetricTrace> metrics;                                 // in metric order

    const ReviewMetricTrace& traceFor(ReviewMetricId metric) const;
    std::optional<int> pillar(ReviewScorePillar pillar) const;
    nlohmann::ordered_json toJson() const;
};

ReviewScoreResult deriveReviewScore(std::optional<int> fallbackPronunciationScore,
                                    const ReviewScorePolicy& policy,
                                    const std::optional<SentenceProsodyAnalysis>& prosody,
                                    const DetailTranscript& transcript);

}  // namespace tarvello::app
