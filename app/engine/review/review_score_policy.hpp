#pragma once

// The review score policy: which of the six review metrics count towards a take's overall
// score, with which weight and evidence floor, which pillars they feed, and the constants of
// the metric formulas. Shipped as a JSON asset with per-language overrides.

#include <nlohmann/json.hpp>

#include <QString>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/language_registry.hpp"

namespace tarvello::app {

// Declared order is the order later steps iterate in.
enum class ReviewMetricId {
    pronunciation,
    readingAccuracy,
    sentenceMelody,
    commaPauses,
    lexicalStress,
    fluency
};
enum class ReviewScorePillar { meaning, native, clarity };
enum class ReviewMetricMode { scored, informational, disabled };

inline constexpr ReviewMetricId kReviewMetricIds[] = {
    ReviewMetricId::pronunciation, ReviewMetricId::readingAccuracy, ReviewMetricId::sentenceMelody,
    ReviewMetricId::commaPauses,   ReviewMetricId::lexicalStress,   ReviewMetricId::fluency};
inline constexpr ReviewScorePillar kReviewScorePillars[] = {
    ReviewScorePillar::meaning, ReviewScorePillar::native, ReviewScorePillar::clarity};

// "reading_accuracy" and so on; lookups are exact and case-sensitive.
std::string reviewMetricKey(ReviewMetricId id);
std::optional<ReviewMetricId> reviewMetricFromKey(const std::string& key);
std::string reviewPillarKey(ReviewScorePillar pillar);
std::optional<ReviewScorePillar> reviewPillarFromKey(const std::string& key);
std::string reviewMetricModeName(ReviewMetricMode mode);
std::optional<ReviewMetricMode> reviewMetricModeFromName(const std::string& name);

using ReviewPillarShares = std::map<ReviewScorePillar, double>;

struct ReviewMetricPolicy {
    ReviewMetricMode mode = ReviewMetricMode::disabled;
    double weight = 0;       // 0..100
    double minCoverage = 0;  // 0..1
    ReviewPillarShares pillars;
    bool operator==(const ReviewMetricPolicy&) const = default;

    // A non-object override gives the receiver unchanged; each valid key replaces its field
    // (a "pillars" object replaces the whole map, even when nothing in it survives).
    ReviewMetricPolicy merge(const nlohmann::ordered_json* override) const;
};

struct ReviewScoreFormula {
    double omissionPenalty = 1;
    double insertionPenalty = 0.5;
    double prosodyMatchScore = 100;
    double prosodyPartialScore = 80;
    double prosodyNeedsWorkScore = 0;
    int commaPauseMinMs = 80;
    int commaPauseMaxMs = 900;
    double minOverallWeightCoverage = 0.75;
    bool operator==(const ReviewScoreFormula&) const = default;
};

// In the order the asset lists them; always all six.
using ReviewMetricPolicies = std::vector<std::pair<ReviewMetricId, ReviewMetricPolicy>>;

struct ReviewScorePolicy {
    int version = 1;
    std::string id;
    QString language;  // base code; empty when none was given
    ReviewMetricPolicies metrics;
    ReviewScoreFormula formula;
    bool operator==(const ReviewScorePolicy&) const = default;

    const ReviewMetricPolicy& metric(ReviewMetricId id) const;
};

struct ReviewScorePolicyCatalog {
    int version = 1;
    std::string id;
    ReviewMetricPolicies metrics;
    ReviewScoreFormula formula;
    // Base language code → metric → raw override, validated only when merged.
    std::map<QString, std::vector<std::pair<ReviewMetricId, nlohmann::ordered_json>>> languageOverrides;
    bool operator==(const ReviewScorePolicyCatalog&) const = default;

    // None for anything that is not a valid catalogue; never throws.
    static std::optional<ReviewScorePolicyCatalog> fromJson(const nlohmann::ordered_json& value);
    // The defaults with the language's overrides merged in; never fails.
    ReviewScorePolicy policyFor(const QString& languageTag) const;
};

inline constexpr const char* kReviewScorePolicyAsset = "assets/scoring/review_score_policy.v1.json";

// None on any failure (missing asset, bad JSON, invalid catalogue): the take then has no
// review score.
std::optional<ReviewScorePolicyCatalog> loadReviewScorePolicyCatalog(const AssetLoader& loader);

}  // namespace tarvello::app
