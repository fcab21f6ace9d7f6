#pragma once

// The word rows of a stored take scored by the pronunciation scorer.

#include "engine/takes/word_occurrence_builder.hpp"

namespace tarvello::app {

// Word scores from the word score with its evidence caps and failed phonemes from the
// decoder-witness diff, under the balanced feedback profile of the take's language; script
// projection and the timeline's engine scores stay as `WordScoringServices::plain()` has them.
WordScoringServices pronunciationWordScoringServices();

}  // namespace tarvello::app
