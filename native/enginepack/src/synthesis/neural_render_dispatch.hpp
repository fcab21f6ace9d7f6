#pragma once
// Helpers of the neural half of the synthesis front door: the pace scale the
// renderers get, the canonical identity of each model's output, and the resampler
// that brings a model's rate to the 16 kHz of reference WAVs.
#include <optional>
#include <string>
#include <vector>

#include "synthesis/neural_tts_model.hpp"
#include "synthesis/tts_input.hpp"

namespace tarvello::engine::NeuralRenderDispatch {

// The nominal speaking rate of the system voices; request rates are relative to it.
inline constexpr float defaultSpeechRate = 0.5f;

struct ModelIdentity {
    const char* modelId;  // "kokoro", "piper", "supertonic"
    const char* canonicalArtifactId;
    TtsBackend backend;
};
ModelIdentity identity(NeuralTtsModel model);

// A pace scale wins (non-finite gives 1, within 0.25 ... 2); else rate / default
// rate within 0.5 ... 1.5; else none.
std::optional<float> neuralPaceScale(std::optional<float> rate, std::optional<float> paceScale);

// Windowed-sinc (three-lobe Lanczos) resampling, the kernel widened when
// downsampling; rates within 0.001 Hz give the input back.
std::vector<float> resampleLinear(const std::vector<float>& samples, double sourceRate, double targetRate);

}  // namespace tarvello::engine::NeuralRenderDispatch
