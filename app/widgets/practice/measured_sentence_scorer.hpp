#pragma once

// The sentence scorer of the learner's feedback tolerance at this moment; the practice
// screens build it when a take stops, so a take is scored with the tolerance of its stop.

#include "engine/scoring/tolerance_sentence_scorer.hpp"

#include <QString>

#include <functional>

namespace tarvello::app {

class SettingsStore;

// The store's tolerance; balanced without a store.
FeedbackTolerance practiceFeedbackTolerance(const SettingsStore* settings);
SentencePracticeScorer measuredSentenceScorer(const QString& languageCode,
                                              const SettingsStore* settings = nullptr);
// `chosen`'s scorer (a test's), else the measured one.
SentencePracticeScorer chosenSentenceScorer(const std::function<SentencePracticeScorer()>& chosen,
                                            const QString& languageCode, const SettingsStore* settings);

}  // namespace tarvello::app
