#pragma once

// The sentence scorer of the learner's feedback tolerance at this moment; the practice
// screens build it when a take stops, so a take is scored with the tolerance of its stop.

#include "engine/scoring/tolerance_sentence_scorer.hpp"

#include <QString>

namespace tarvello::app {

class SettingsStore;

// The store's tolerance; balanced without a store.
FeedbackTolerance practiceFeedbackTolerance(const SettingsStore* settings);
SentencePracticeScorer measuredSentenceScorer(const QString& languageCode,
                                              const SettingsStore* settings = nullptr);

}  // namespace tarvello::app
