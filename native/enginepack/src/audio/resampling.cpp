#include "audio/resampling.hpp"

#include <algorithm>
#include <cstdint>

namespace tarvello::engine::AudioPrep {

std::vector<float> resampleIfNeeded(const std::vector<float>& samples, int sourceRate, int targetRate) {
    if (sourceRate == targetRate) return samples;
    if (samples.empty()) return {};
    // Callers read files with a rate of at least 1 Hz; a caller passing less gets
    // the input back rather than a division by zero.
    if (sourceRate <= 0 || targetRate <= 0) return samples;
    const std::size_t inputCount = samples.size();
    const double duration = static_cast<double>(inputCount) / sourceRate;
    const auto outputCount =
        static_cast<std::size_t>(std::max<std::int64_t>(1, static_cast<std::int64_t>(duration * targetRate)));
    const double outputStep = duration / static_cast<double>(outputCount);
    const double inputStep = duration / static_cast<double>(inputCount);
    std::vector<float> out(outputCount);
    for (std::size_t i = 0; i < outputCount; ++i) {
        const double t = (static_cast<double>(i) * outputStep) / inputStep;
        if (t <= 0) {
            out[i] = samples[0];
            continue;
        }
        const auto k = static_cast<std::size_t>(t);
        if (k < inputCount - 1) {
            const auto f = static_cast<float>(t - static_cast<double>(k));
            out[i] = (1.0f - f) * samples[k] + samples[k + 1] * f;
        } else {
            out[i] = samples[inputCount - 1];
        }
    }
    return out;
}

}  // namespace tarvello::engine::AudioPrep
