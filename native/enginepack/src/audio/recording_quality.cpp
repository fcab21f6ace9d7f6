#include "audio/recording_quality.hpp"

#include <algorithm>
#include <cmath>

#include "audio/frame_levels.hpp"

namespace tarvello::engine::AudioPrep {
namespace {

constexpr float kClipLevel = 0.98f;
constexpr double kSpeechFloor = 0.002;
constexpr double kNoiseCeiling = 0.001;
constexpr double kLowLevel = 0.01;

RecordingQuality verdict(const char* quality, std::optional<double> snrDb, const char* reason) {
    RecordingQuality out;
    out.quality = quality;
    out.clipped = false;
    out.snrDb = snrDb;
    if (reason != nullptr) out.reason = reason;
    return out;
}

}  // namespace

RecordingQuality recordingQualityFromFrames(const std::vector<float>& samples, int sampleRate, int windowMs,
                                            int hopMs) {
    if (samples.empty() || sampleRate <= 0) return verdict("poor", std::nullopt, "too_quiet");

    float peak = 0;
    double sumOfSquares = 0;
    for (float x : samples) {
        peak = std::max(peak, std::abs(x));
        sumOfSquares += static_cast<double>(x) * x;
    }
    if (peak >= kClipLevel) {
        RecordingQuality clipped = verdict("poor", std::nullopt, "clipped");
        clipped.clipped = true;
        return clipped;
    }
    const double overall = std::sqrt(sumOfSquares / static_cast<double>(samples.size()));

    std::vector<float> speechFrames, noiseFrames;
    for (float level : rmsFrames(samples, sampleRate, windowMs, hopMs)) {
        if (static_cast<double>(level) >= kSpeechFloor) speechFrames.push_back(level);
        if (static_cast<double>(level) <= kNoiseCeiling) noiseFrames.push_back(level);
    }
    const auto speechMedian = median(speechFrames);
    const double speechLevel = speechMedian ? static_cast<double>(*speechMedian) : overall;
    const auto noiseMedian = median(noiseFrames);
    std::optional<double> snrDb;
    if (noiseMedian) {
        snrDb = 20.0 *
                std::log10(std::max(speechLevel, 1e-8) / std::max(static_cast<double>(*noiseMedian), 1e-8));
    }

    if (overall < kSpeechFloor || speechLevel < kSpeechFloor) return verdict("poor", snrDb, "too_quiet");
    if (snrDb && *snrDb < 10) return verdict("poor", snrDb, "noisy");
    if (snrDb && *snrDb < 18) return verdict("fair", snrDb, "noisy");
    if (overall < kLowLevel || speechLevel < kLowLevel) return verdict("fair", snrDb, "low_level");
    if (!snrDb) return verdict("fair", std::nullopt, "snr_unavailable");
    return verdict("good", snrDb, nullptr);
}

}  // namespace tarvello::engine::AudioPrep
