#include "engine/scoring/word_scoring_services.hpp"

#include "engine/scoring/decoder_witness_policy.hpp"
#include "engine/scoring/feedback_profile.hpp"

namespace tarvello::app {

WordScoringServices pronunciationWordScoringServices() {
    WordScoringServices s = WordScoringServices::plain();
    s.wordScore = [](const WordScoreRequest& r) -> std::optional<std::int64_t> {
        const FeedbackDisplayProfile profile =
            FeedbackDisplayProfile::forLanguage(r.l2Code, FeedbackTolerance::balanced);
        WordScoreOptions o;
        o.engineWordScore = r.engineWordScore;
        if (r.fallbackScore)
            o.fallbackScore = static_cast<int>(std::clamp<std::int64_t>(*r.fallbackScore, -1, 101));
        o.hasStressMistake = r.hasStressMistake;
        o.preserveLength = r.preserveLength;
        const auto b =
            deriveWordScoreFromIpa(r.actualIpa, r.alignments, r.expectedIpa, profile.scoringNearEquivalence(),
                                   r.l2Code, profile.thresholds, o);
        if (!b.score) return std::nullopt;
        return *b.score;
    };
    s.witnessDiff = [](const std::string& actual, const std::string& expected, const std::string& l2Code,
                       bool preserveLength) {
        return decoderWitnessIpaEvidence(actual, expected, l2Code, preserveLength).diff;
    };
    return s;
}

}  // namespace tarvello::app
