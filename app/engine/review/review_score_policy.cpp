/*
 * Reads the scoring policy catalog from JSON and resolves it into one policy per language.
 * loadReviewScorePolicyCatalog fetches and parses the asset, fromJson checks its structure, and
 * policyFor merges the language's overrides into the defaults. A structural fault in the defaults
 * rejects the whole catalog, while a faulty override value just leaves the default in place.
 * Overrides are stored as raw JSON and are first interpreted in the merge.
 */
#include "engine/review/review_score_policy.hpp"

#include <algorithm>
#include <cmath>

#include "util/ipa/language_code.hpp"

namespace tarvello::app {

namespace {

using json = nlohmann::ordered_json;

// These three tables are indexed by enum value and searched for the way back, so their order must
// follow the enums.
constexpr const char* kMetricKeys[] = {"pronunciation", "reading_accuracy", "sentence_melody",
                                       "comma_pauses",  "lexical_stress",   "fluency"};
constexpr const char* kPillarKeys[] = {"meaning", "native", "clarity"};
constexpr const char* kModeNames[] = {"scored", "informational", "disabled"};

// Integers widen to doubles; infinities (a number too large for a double) and NaN are not numbers here.
std::optional<double> finiteNumber(const json& object, const char* key) {
    // A missing key, a wrong type and a non-finite value all give the same empty result; the
    // caller decides whether that is an error or means a fallback.
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return std::nullopt;
    const double v = it->get<double>();
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

// An unknown mode name counts as missing: parse then rejects the catalog, while merge keeps the
// default mode.
std::optional<ReviewMetricMode> modeOf(const json& object) {
    const auto it = object.find("mode");
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return reviewMetricModeFromName(it->get<std::string>());
}

// Entries with an unknown key, a non-number or a negative share are dropped.
ReviewPillarShares pillarsOf(const json& object) {
    ReviewPillarShares out;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const auto pillar = reviewPillarFromKey(it.key());
        if (!pillar || !it->is_number()) continue;
        const double v = it->get<double>();
        if (!std::isfinite(v) || v < 0) continue;
        out[*pillar] = v;
    }
    return out;
}

double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}
double clamp100(double v) {
    return std::clamp(v, 0.0, 100.0);
}

// Starts from the defaults of ReviewScoreFormula, so a missing or non-numeric entry keeps its
// built-in value and does not reject the catalog.
ReviewScoreFormula formulaOf(const json& object) {
    ReviewScoreFormula f;
    const auto num = [&](const char* key, double fallback) {
        return finiteNumber(object, key).value_or(fallback);
    };
    f.omissionPenalty = num("omission_penalty", f.omissionPenalty);
    f.insertionPenalty = num("insertion_penalty", f.insertionPenalty);
    f.prosodyMatchScore = clamp100(num("prosody_match_score", f.prosodyMatchScore));
    f.prosodyPartialScore = clamp100(num("prosody_partial_score", f.prosodyPartialScore));
    f.prosodyNeedsWorkScore = clamp100(num("prosody_needs_work_score", f.prosodyNeedsWorkScore));
    // std::round rounds halves away from zero; a finite value beyond int range saturates.
    const auto ms = [&](const char* key, int fallback) {
        const double r = std::round(num(key, fallback));
        // The clamp has to come before the cast, because converting a double outside the int range
        // is undefined. A value of 1e12 becomes 2147483647.
        return int(std::clamp(r, -2147483648.0, 2147483647.0));
    };
    f.commaPauseMinMs = ms("comma_pause_min_ms", f.commaPauseMinMs);
    f.commaPauseMaxMs = ms("comma_pause_max_ms", f.commaPauseMaxMs);
    f.minOverallWeightCoverage = clamp01(num("min_overall_weight_coverage", f.minOverallWeightCoverage));
    return f;
}

// Replaces an existing entry in place or appends a new one, so each metric occurs at most once.
// The completeness check in parse relies on this when it compares sizes.
void put(ReviewMetricPolicies& metrics, ReviewMetricId id, ReviewMetricPolicy policy) {
    for (auto& [existing, p] : metrics) {
        if (existing == id) {
            p = std::move(policy);
            return;
        }
    }
    metrics.emplace_back(id, std::move(policy));
}

// Checks the catalog from the outside in and gives up at the first structural fault, so a caller
// gets either a complete catalog or none.
std::optional<ReviewScorePolicyCatalog> parse(const json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto version = finiteNumber(value, "version");
    // Compared as a double, so 1 and 1.0 are both accepted.
    if (!version || *version != 1) return std::nullopt;
    const auto id = value.find("id");
    if (id == value.end() || !id->is_string() || id->get<std::string>().empty()) return std::nullopt;
    const auto defaults = value.find("defaults");
    if (defaults == value.end() || !defaults->is_object()) return std::nullopt;
    const auto metrics = defaults->find("metrics");
    const auto formula = defaults->find("formula");
    if (metrics == defaults->end() || !metrics->is_object() || formula == defaults->end() ||
        !formula->is_object())
        return std::nullopt;

    ReviewScorePolicyCatalog catalog;
    catalog.id = id->get<std::string>();
    for (auto it = metrics->begin(); it != metrics->end(); ++it) {
        const auto metric = reviewMetricFromKey(it.key());
        // Unknown metric keys are ignored. A known metric whose value is not an object is skipped
        // here too, but then fails the count below.
        if (!metric || !it->is_object()) continue;
        const auto mode = modeOf(*it);
        const auto weight = finiteNumber(*it, "weight");
        const auto coverage = finiteNumber(*it, "min_coverage");
        const auto pillars = it->find("pillars");
        // A known metric in the defaults must bring all four fields, because there is nothing
        // further back to fall back on.
        if (!mode || !weight || !coverage || pillars == it->end() || !pillars->is_object())
            return std::nullopt;
        put(catalog.metrics, *metric, {*mode, clamp100(*weight), clamp01(*coverage), pillarsOf(*pillars)});
    }
    // Since put keeps the ids unique, equal sizes mean that every metric is present.
    if (catalog.metrics.size() != std::size(kReviewMetricIds)) return std::nullopt;

    catalog.formula = formulaOf(*formula);
    // Checked after rounding, so limits of 99.6 and 100.4 both become 100 and reject the catalog.
    if (catalog.formula.commaPauseMinMs >= catalog.formula.commaPauseMaxMs) return std::nullopt;

    // Optional: without an object here the catalog is still valid and each language gets the
    // defaults.
    const auto overrides = value.find("language_overrides");
    if (overrides != value.end() && overrides->is_object()) {
        for (auto it = overrides->begin(); it != overrides->end(); ++it) {
            if (!it->is_object()) continue;
            std::vector<std::pair<ReviewMetricId, json>> byMetric;
            // Keeps the raw value for known metrics, even if it is not an object; merge ignores
            // such a value later.
            for (auto inner = it->begin(); inner != it->end(); ++inner) {
                if (const auto metric = reviewMetricFromKey(inner.key()))
                    byMetric.emplace_back(*metric, *inner);
            }
            // Tags with one base code collapse; the later one in file order wins whole.
            catalog.languageOverrides[baseLanguageCode(QString::fromStdString(it.key()), QString())] =
                std::move(byMetric);
        }
    }
    return catalog;
}

}  // namespace

std::string reviewMetricKey(ReviewMetricId id) {
    return kMetricKeys[int(id)];
}

// The comparison is exact, including case.
std::optional<ReviewMetricId> reviewMetricFromKey(const std::string& key) {
    for (const auto id : kReviewMetricIds)
        if (key == kMetricKeys[int(id)]) return id;
    return std::nullopt;
}

std::string reviewPillarKey(ReviewScorePillar pillar) {
    return kPillarKeys[int(pillar)];
}

std::optional<ReviewScorePillar> reviewPillarFromKey(const std::string& key) {
    for (const auto p : kReviewScorePillars)
        if (key == kPillarKeys[int(p)]) return p;
    return std::nullopt;
}

std::string reviewMetricModeName(ReviewMetricMode mode) {
    return kModeNames[int(mode)];
}

std::optional<ReviewMetricMode> reviewMetricModeFromName(const std::string& name) {
    // The limit must equal the number of names in kModeNames, as the index is cast straight back
    // to the enum.
    for (int i = 0; i < 3; ++i)
        if (name == kModeNames[i]) return ReviewMetricMode(i);
    return std::nullopt;
}

// Overrides field by field: an entry with just a weight keeps the default mode, coverage and
// pillars. A null pointer or a non-object returns an unchanged copy.
ReviewMetricPolicy ReviewMetricPolicy::merge(const nlohmann::ordered_json* override) const {
    if (!override || !override->is_object()) return *this;
    ReviewMetricPolicy out = *this;
    if (const auto m = modeOf(*override)) out.mode = *m;
    if (const auto w = finiteNumber(*override, "weight")) out.weight = clamp100(*w);
    if (const auto c = finiteNumber(*override, "min_coverage")) out.minCoverage = clamp01(*c);
    const auto pillars = override->find("pillars");
    // The shares are replaced as a whole, not merged. If the default has meaning and native and
    // the override lists just native, meaning is gone.
    if (pillars != override->end() && pillars->is_object()) out.pillars = pillarsOf(*pillars);
    return out;
}

// Falls back to a shared default-constructed policy, so the reference is valid for an absent
// metric too. A found one belongs to this policy and must not outlive it.
const ReviewMetricPolicy& ReviewScorePolicy::metric(ReviewMetricId id) const {
    for (const auto& [existing, p] : metrics)
        if (existing == id) return p;
    static const ReviewMetricPolicy none;
    return none;
}

std::optional<ReviewScorePolicyCatalog> ReviewScorePolicyCatalog::fromJson(
    const nlohmann::ordered_json& value) {
    // Calls the checker above, not the JSON text parser. Exceptions thrown while reading values
    // become an empty result, so callers have one failure case to handle.
    try {
        return parse(value);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Passes the tag through the same baseLanguageCode call as the override keys in parse; without
// that the lookup would miss. A language without overrides gets the plain defaults, in the
// catalog's metric order.
ReviewScorePolicy ReviewScorePolicyCatalog::policyFor(const QString& languageTag) const {
    ReviewScorePolicy policy;
    policy.id = id;
    policy.language = baseLanguageCode(languageTag, QString());
    policy.formula = formula;
    const auto found = languageOverrides.find(policy.language);
    for (const auto& [metric, defaults] : metrics) {
        // Points into the catalog's own data and is used before the iteration ends, so nothing is
        // copied.
        const nlohmann::ordered_json* override = nullptr;
        if (found != languageOverrides.end()) {
            for (const auto& [m, raw] : found->second)
                if (m == metric) override = &raw;  // a repeated key: the later one
        }
        policy.metrics.emplace_back(metric, defaults.merge(override));
    }
    return policy;
}

// A loader that throws, malformed JSON and a rejected catalog all end in the same empty result.
std::optional<ReviewScorePolicyCatalog> loadReviewScorePolicyCatalog(const AssetLoader& loader) {
    try {
        const QByteArray text = loader(QString::fromLatin1(kReviewScorePolicyAsset));
        // The last argument turns off parse exceptions; malformed text then yields a discarded
        // value, which must be tested before use.
        const auto value =
            nlohmann::ordered_json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
        if (value.is_discarded()) return std::nullopt;
        return ReviewScorePolicyCatalog::fromJson(value);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace tarvello::app
