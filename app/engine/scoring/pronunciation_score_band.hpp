#pragma once

// The band of a score (good, near, off, unscored) and the tint a phoneme of that band is drawn
// with.

#include <cstdint>
#include <optional>

#include "engine/scoring/word_pronunciation_score.hpp"

namespace tarvello::app {

enum class PronunciationScoreBand { good, near, off, unscored };
enum class PhonemeVisual { good, near, off, unscored };

PronunciationScoreBand pronunciationScoreBandFor(std::optional<int> score, bool scoreable = true,
                                                 const PronunciationScoreThresholds& thresholds = {});
PhonemeVisual phonemeVisualForScore(std::optional<int> score, const PronunciationScoreThresholds& thresholds,
                                    bool scoreable = true);

// Colours are 0xAARRGGBB: the visual's colour at its alpha, blended over `base`.
std::uint32_t phonemeVisualTint(PhonemeVisual visual, std::uint32_t base, bool dark);

}  // namespace tarvello::app
