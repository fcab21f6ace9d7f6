#pragma once
// Pitch-preserving lengthening of mono speech by waveform-similarity overlap-add.
#include <vector>

namespace tarvello::engine::TimeStretch {

inline constexpr double frameSeconds = 0.04;
inline constexpr double searchSeconds = 0.015;

// round(factor * n) samples (halves away from zero), or none when that is below
// 1. The input comes back unchanged unless factor > 1 and finite, sampleRate > 0
// and there are at least 2 samples. Never fails.
std::vector<float> wsola(const std::vector<float>& samples, double sampleRate, float factor);

}  // namespace tarvello::engine::TimeStretch
