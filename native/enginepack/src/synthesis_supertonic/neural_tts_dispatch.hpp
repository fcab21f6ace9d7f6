#pragma once
// The one entry that renders any neural model: the persona check, then the model's
// renderer (Kokoro, Piper or Supertonic) with the model lock held throughout. The
// front door's neural path and stand-alone callers both render through it.
#include <optional>
#include <string>
#include <string_view>

#include "synthesis/neural_tts.hpp"

namespace tarvello::engine::NeuralTts {

// Supertonic reads the text itself: it is given the style id and pace, never the
// authored phonemes. Throws NeuralTtsError and whatever the renderer throws.
NeuralPcm synthesize(NeuralTtsModel model, std::string_view text, const PronunciationTarget& target,
                     const std::string& modelDir, std::optional<float> paceScale,
                     const std::optional<std::string>& authoredPhonemes,
                     const std::optional<std::string>& styleId, const std::optional<std::string>& personaId,
                     const Environment& environment = {});

}  // namespace tarvello::engine::NeuralTts
