/*
 * Picks the scorer for a take: the caller's own factory wins, and otherwise one is built for the
 * language with the tolerance the settings hold at the time of the call. The store is read anew
 * each time, so nothing here needs to follow its changes.
 */
#include "widgets/practice/measured_sentence_scorer.hpp"

#include "services/settings/settings_store.hpp"

namespace tarvello::app {

FeedbackTolerance practiceFeedbackTolerance(const SettingsStore* settings) {
    return settings ? settings->feedbackTolerance.value() : FeedbackTolerance::balanced;
}

SentencePracticeScorer measuredSentenceScorer(const QString& languageCode, const SettingsStore* settings) {
    return sentenceScorerForTolerance(languageCode.toStdString(), practiceFeedbackTolerance(settings));
}

SentencePracticeScorer chosenSentenceScorer(const std::function<SentencePracticeScorer()>& chosen,
                                            const QString& languageCode, const SettingsStore* settings) {
    return chosen ? chosen() : measuredSentenceScorer(languageCode, settings);
}

}  // namespace tarvello::app
