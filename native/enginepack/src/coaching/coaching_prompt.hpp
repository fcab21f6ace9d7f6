#pragma once
// The fixed instructions of a coaching session and the prompt of one request.
// The model only phrases; these texts tell it what it may and may not say.

#include <string>

#include "coaching/coaching_records.hpp"

namespace tarvello::engine::CoachingPrompt {

std::string instructions();

// Built from the evidence's language, elision, current word, first pair, example
// words and the App's extra constraints. The target sound, candidates, scores and
// claims never enter it.
std::string userPrompt(const CoachingEvidenceWire& evidence);

}  // namespace tarvello::engine::CoachingPrompt
