#pragma once

// The sentence practice scorer that fits a language and a feedback tolerance: the fixed
// sentence thresholds, the profile's score thresholds and length flag, and its
// near-equivalence rule except under the strict tolerance.

#include "engine/scoring/feedback_profile.hpp"
#include "engine/scoring/sentence_practice_scorer.hpp"

#include <string>

namespace tarvello::app {

SentencePracticeScorer sentenceScorerForTolerance(const std::string& languageCode,
                                                  FeedbackTolerance tolerance);

}  // namespace tarvello::app
