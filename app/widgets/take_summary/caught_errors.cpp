#include "widgets/take_summary/caught_errors.hpp"

#include <QString>

#include <cmath>
#include <set>

#include "engine/scoring/decoder_witness_policy.hpp"
#include "engine/scoring/feedback_profile.hpp"
#include "engine/scoring/phoneme_equivalence.hpp"
#include "engine/scoring/pronunciation_score_band.hpp"

namespace tarvello::app {

using json = nlohmann::json;

std::vector<AccentMarker> accentMarkersFrom(const std::string& transcriptJson) {
    try {
        return accentMarkersOfAnalysis(json::parse(transcriptJson));
    } catch (...) {
        return {};
    }
}

std::vector<AccentMarker> accentMarkersOfAnalysis(const json& root) {
    try {
        if (!root.is_object()) return {};
        const auto text = [](const json& o, const char* key) -> std::string {
            const auto it = o.find(key);
            return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
        };
        const auto integer = [](const json& o, const char* key) -> std::optional<std::int64_t> {
            const auto it = o.find(key);
            if (it == o.end() || !it->is_number()) return std::nullopt;
            return static_cast<std::int64_t>(std::llround(it->get<double>()));
        };
        std::vector<AccentMarker> out;
        // A marker names its own word; one filed under a word without naming it is that word's.
        const auto read = [&](const json& m, std::int64_t index, const std::string& word) {
            if (!m.is_object()) return;
            AccentMarker a;
            const auto at = m.find("word_index");
            a.wordIndex = at != m.end() && at->is_number()
                              ? static_cast<std::int64_t>(std::trunc(at->get<double>()))
                              : index;
            a.word = m.contains("word") ? text(m, "word") : word;
            a.actualIpa = text(m, "actual_ipa");
            a.expectedIpa = text(m, "expected_ipa");
            a.editDistance = integer(m, "edit_distance").value_or(0);
            out.push_back(std::move(a));
        };
        if (const auto top = root.find("accent_markers"); top != root.end() && top->is_array()) {
            for (const json& m : *top) read(m, 0, {});
            return out;
        }
        if (!root.contains("words") || !root["words"].is_array()) return {};
        const json& words = root["words"];
        for (std::size_t i = 0; i < words.size(); ++i) {
            const json& w = words[i];
            if (!w.is_object() || !w.contains("accent_markers") || !w["accent_markers"].is_array()) continue;
            for (const json& m : w["accent_markers"]) read(m, static_cast<std::int64_t>(i), text(w, "text"));
        }
        return out;
    } catch (...) {
        return {};
    }
}

namespace {

bool blank(const std::string& s) {
    return QString::fromStdString(s).trimmed().isEmpty();
}

bool flaggedByReviewScorer(const AccentMarker& m, const NearEquivalence& near, const std::string& language,
                           const PronunciationScoreThresholds& thresholds) {
    if (heardAsExpected(m.actualIpa, m.expectedIpa)) return false;
    if (!blank(m.expectedIpa) && !blank(m.actualIpa)) {
        const auto witness = decoderWitnessIpaEvidence(m.actualIpa, m.expectedIpa, language);
        if (witness.withheldSubstitution && !witness.diff.hasAnyDiff()) return false;
        const NearEquivalence projected =
            near ? learnerProjectedNearEquivalence(near, language) : NearEquivalence{};
        const auto score =
            deriveWordScoreFromIpa(m.actualIpa, {}, m.expectedIpa, projected, language, thresholds);
        return pronunciationScoreBandFor(score.score, true, thresholds) != PronunciationScoreBand::good;
    }
    return m.editDistance >= 2;
}

}  // namespace

std::vector<AccentMarker> dedupeCaughtMarkers(const std::vector<AccentMarker>& markers) {
    std::vector<AccentMarker> out;
    std::set<std::string> seen;
    for (const AccentMarker& m : markers)
        if (seen.insert(m.word + "|" + m.actualIpa + "|" + m.expectedIpa).second) out.push_back(m);
    return out;
}

std::vector<AccentMarker> surfacedCaughtMarkers(const std::vector<AccentMarker>& markers,
                                                const NearEquivalence& near, const std::string& language,
                                                const PronunciationScoreThresholds& thresholds) {
    std::vector<AccentMarker> flagged;
    for (const AccentMarker& m : markers)
        if (flaggedByReviewScorer(m, near, language, thresholds)) flagged.push_back(m);
    return dedupeCaughtMarkers(flagged);
}

std::vector<AccentMarker> caughtErrorsOf(const std::vector<AccentMarker>& markers,
                                         const std::string& language, FeedbackTolerance tolerance) {
    const auto profile = FeedbackDisplayProfile::forLanguage(language, tolerance);
    const NearEquivalence near =
        tolerance == FeedbackTolerance::strict ? NearEquivalence{} : profile.nearEquivalence;
    return surfacedCaughtMarkers(markers, near, language, profile.thresholds);
}

}  // namespace tarvello::app
