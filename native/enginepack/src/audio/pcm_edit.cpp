#include "audio/pcm_edit.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tarvello::engine::PcmEdit {
namespace {

constexpr float kKnee = 0.7f;
constexpr float kHeadroom = 0.99f - 0.7f;

float rms(const std::vector<float>& values) {
    if (values.empty()) return 0;
    double sum = 0;
    for (float v : values) sum += static_cast<double>(v) * v;
    return static_cast<float>(std::sqrt(sum / static_cast<double>(values.size())));
}

float softLimit(float x) {
    const float a = std::abs(x);
    if (!(a > kKnee)) return x;
    const float limited = kKnee + kHeadroom * (1.0f - std::exp(-(a - kKnee) / kHeadroom));
    return std::copysign(limited, x);
}

std::int64_t samplesFor(double sampleRate, float seconds) {
    return std::max<std::int64_t>(0, std::llround(sampleRate * std::max(seconds, 0.0f)));
}

}  // namespace

std::vector<float> matchLevel(const std::vector<float>& samples, const std::vector<float>& reference) {
    if (samples.empty()) return samples;
    const float referenceRms = rms(reference);
    const float ownRms = rms(samples);
    const bool scale = referenceRms > 1e-6f && ownRms > 1e-6f;
    const float gain = scale ? referenceRms / ownRms : 1.0f;
    std::vector<float> out(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        out[i] = softLimit(scale ? samples[i] * gain : samples[i]);
    return out;
}

std::vector<float> trimEdgeSilence(const std::vector<float>& samples, double sampleRate, float threshold,
                                   float guardSeconds, bool trimTail) {
    const float level = std::abs(threshold);
    const auto loud = [level](float x) { return std::abs(x) > level; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    if (first == samples.end()) return {};
    const auto length = static_cast<std::int64_t>(samples.size());
    std::int64_t end = length;
    if (trimTail) end = length - (std::find_if(samples.rbegin(), samples.rend(), loud) - samples.rbegin());
    const std::int64_t guard = samplesFor(sampleRate, guardSeconds);
    const std::int64_t start = std::max<std::int64_t>(first - samples.begin() - guard, 0);
    if (trimTail) end = std::min(end + guard, length);
    if (start == 0 && end == length) return samples;
    return {samples.begin() + start, samples.begin() + end};
}

std::vector<float> applyEdgeFades(const std::vector<float>& samples, double sampleRate, float fadeSeconds) {
    if (samples.empty()) return {};
    const auto length = static_cast<std::int64_t>(samples.size());
    const std::int64_t fade = std::min(length / 2, samplesFor(sampleRate, fadeSeconds));
    if (fade <= 0) return samples;
    std::vector<float> out = samples;
    for (std::int64_t j = 0; j < fade; ++j) {
        const float gain = static_cast<float>(j) / static_cast<float>(fade);
        out[j] *= gain;
        out[length - 1 - j] *= gain;
    }
    return out;
}

}  // namespace tarvello::engine::PcmEdit
