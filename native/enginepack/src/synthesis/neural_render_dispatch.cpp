/*
 * Names a neural model's output, settles the pace passed to the renderers, and converts finished
 * audio to another sample rate. The three functions share no state and do not call one another, so
 * no order between them is needed.
 */
#include "synthesis/neural_render_dispatch.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tarvello::engine::NeuralRenderDispatch {

// The ids are string literals, so the returned pointers stay valid for the whole run. A value
// outside the three enumerators falls through to empty ids and the system backend.
ModelIdentity identity(NeuralTtsModel model) {
    switch (model) {
        case NeuralTtsModel::kokoro:
            return {"kokoro", "tts.kokoro.onnx.q8", TtsBackend::kokoro};
        case NeuralTtsModel::piper:
            return {"piper", "tts.piper.en-us-lessac-medium", TtsBackend::piper};
        case NeuralTtsModel::supertonic:
            return {"supertonic", "tts.supertonic.3", TtsBackend::supertonic};
    }
    return {"", "", TtsBackend::system};
}

// A set pace scale hides the rate even when the scale is not finite. With the default rate of 0.5,
// a rate of 0.6 gives 1.2, while 0.2 gives 0.4 and is raised to 0.5.
std::optional<float> neuralPaceScale(std::optional<float> rate, std::optional<float> paceScale) {
    if (paceScale) {
        if (!std::isfinite(*paceScale)) return 1.0f;
        return std::max(std::min(*paceScale, 2.0f), 0.25f);
    }
    if (rate) return std::clamp(*rate / defaultSpeechRate, 0.5f, 1.5f);
    return std::nullopt;
}

std::vector<float> resampleLinear(const std::vector<float>& samples, double sourceRate, double targetRate) {
    if (samples.empty()) return {};
    if (std::abs(sourceRate - targetRate) < 0.001) return samples;
    // A rate of 0 or below (or not a number) has no timing to resample from.
    if (!(sourceRate > 0) || !(targetRate > 0) || !std::isfinite(sourceRate) || !std::isfinite(targetRate))
        return {};
    const double n = static_cast<double>(samples.size());
    // One sample taken from 48000 to 16000 Hz would round to no output, so the count is held at 1
    // or more.
    const auto outCount = static_cast<std::size_t>(std::max(1.0, std::round(targetRate * n / sourceRate)));
    const double ratio = sourceRate / targetRate;
    // From 24000 to 16000 Hz the ratio is 1.5 and the kernel reaches 4.5 input samples to either
    // side instead of 3, which damps frequencies the lower rate cannot hold.
    const double scale = std::max(ratio, 1.0);
    const double support = 3.0 * scale;
    const auto last = static_cast<int64_t>(samples.size()) - 1;
    std::vector<float> out(outCount);
    for (std::size_t i = 0; i < outCount; ++i) {
        const double centre = ratio * static_cast<double>(i);
        double sum = 0;
        double total = 0;
        const auto from = static_cast<int64_t>(std::floor(centre - support));
        const auto to = static_cast<int64_t>(std::ceil(centre + support));
        for (int64_t j = from; j <= to; ++j) {
            const double x = (static_cast<double>(j) - centre) / scale;
            double weight = 0;
            // At the kernel's centre the formula below would be 0 / 0; its limit is 1.
            if (std::abs(x) < 1e-9) {
                weight = 1;
            } else if (std::abs(x) < 3) {
                const double px = std::numbers::pi * x;
                weight = std::sin(px) / px * (std::sin(px / 3) / (px / 3));
            }
            if (weight == 0) continue;
            // Where the kernel overhangs an end, the first or last sample is repeated, which also
            // keeps the index in range.
            sum += weight * samples[static_cast<std::size_t>(std::clamp<int64_t>(j, 0, last))];
            total += weight;
        }
        // Dividing by the summed weights keeps a constant signal at its level.
        out[i] = total > 0 ? static_cast<float>(sum / total) : 0.0f;
    }
    return out;
}

}  // namespace tarvello::engine::NeuralRenderDispatch
