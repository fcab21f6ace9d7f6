#include "audio/frame_levels.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "audio/frame_timing.hpp"

namespace tarvello::engine::AudioPrep {
std::vector<float> rmsFrames(const std::vector<float>& samples, int sampleRate, int windowMs, int hopMs) {
    if (samples.empty() || sampleRate <= 0) return {};
    const std::size_t hop = samplesForMs(sampleRate, hopMs);
    const std::size_t window = samplesForMs(sampleRate, windowMs);
    if (samples.size() < window) return {};
    const std::size_t frames = 1 + (samples.size() - window) / hop;
    std::vector<float> levels;
    levels.reserve(frames);
    for (std::size_t j = 0; j < frames; ++j) {
        double sum = 0;
        for (std::size_t i = j * hop; i < j * hop + window; ++i)
            sum += static_cast<double>(samples[i]) * samples[i];
        levels.push_back(static_cast<float>(std::sqrt(sum / static_cast<double>(window))));
    }
    return levels;
}

std::optional<float> median(std::vector<float> values) {
    if (values.empty()) return std::nullopt;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    if (values.size() % 2 == 1) return values[mid];
    return (values[mid - 1] + values[mid]) * 0.5f;
}

}  // namespace tarvello::engine::AudioPrep
