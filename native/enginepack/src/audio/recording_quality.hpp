#pragma once
// The recording-quality verdict of a take: good, fair or poor, with a reason and
// an estimated signal-to-noise ratio.
#include <vector>

#include "wire/analysis_result.hpp"

namespace tarvello::engine::AudioPrep {

// Judged on frame RMS levels (speech frames >= 0.002, noise frames <= 0.001) and
// the peak (>= 0.98 is clipped). Preparation passes the resampled 16 kHz signal
// before any filtering, with 40 ms windows every 20 ms.
RecordingQuality recordingQualityFromFrames(const std::vector<float>& samples, int sampleRate, int windowMs,
                                            int hopMs);

}  // namespace tarvello::engine::AudioPrep
