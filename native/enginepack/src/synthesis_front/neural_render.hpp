#pragma once
// The neural half of the front door: runs the model, keys what it rendered,
// resamples to 16 kHz and installs the WAV in the reference cache.
#include <functional>

#include "synthesis/neural_tts.hpp"
#include "synthesis_front/synthesizer.hpp"

namespace tarvello::engine::NeuralRender {

// One whole-text render of a model (persona check and model lock included).
using PcmRenderer = std::function<NeuralPcm(const NeuralRenderCall&, std::optional<float> paceScale)>;

// The engine's renderers, through NeuralTts::synthesize.
PcmRenderer enginePcmRenderer();

// Throws what the renderer throws, NeuralTtsError (emptyAudio) for no samples,
// and std::filesystem::filesystem_error from the cache.
SynthesizedAudio render(const NeuralRenderCall& call, const PcmRenderer& renderer);

// A NeuralRenderer for Synthesizer over `renderer`.
NeuralRenderer renderer(PcmRenderer pcmRenderer = enginePcmRenderer());

}  // namespace tarvello::engine::NeuralRender
