#pragma once

// Whether an alignment row vouches for the expected phone, as word scoring and the word coach's
// phoneme rows both ask it.

#include <optional>
#include <string>

#include "data/prosody/records/phoneme_alignment.hpp"
#include "engine/scoring/word_pronunciation_score.hpp"

namespace tarvello::app {

// Scoreable, scored at least the good threshold, and the same phone once both are normalised.
bool _alignmentConfirmsExpected(const std::string& expectedPhone,
                                const std::optional<PhonemeAlignment>& alignment,
                                const PronunciationScoreThresholds& thresholds);

}  // namespace tarvello::app
