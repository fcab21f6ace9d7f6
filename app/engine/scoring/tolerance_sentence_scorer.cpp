/*
 * Builds a sentence scorer by copying the settings of the feedback profile for a language and
 * tolerance into it.
 */
#include "engine/scoring/tolerance_sentence_scorer.hpp"

namespace tarvello::app {

SentencePracticeScorer sentenceScorerForTolerance(const std::string& languageCode,
                                                  FeedbackTolerance tolerance) {
    const FeedbackDisplayProfile profile = FeedbackDisplayProfile::forLanguage(languageCode, tolerance);
    SentencePracticeScorer scorer;
    // These limits stay the same for each language and tolerance; only the score thresholds below
    // vary.
    scorer.thresholds = SentencePracticeThresholds{90, 75, 80, 0.6};
    scorer.scoreThresholds = profile.thresholds;
    scorer.language = languageCode;
    scorer.nearEquivalent = profile.scoringNearEquivalence();
    scorer.preserveLength = profile.contrastsLength;
    return scorer;
}

}  // namespace tarvello::app
