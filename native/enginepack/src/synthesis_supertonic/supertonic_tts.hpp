#pragma once
// The Supertonic voice: a text cut into chunks, each rendered sentence by
// sentence on the model's graphs, joined, and stretched when the pace asked for
// is slower than the model speaks. The same request always gives the same audio.
#include <optional>
#include <string>
#include <string_view>

#include "synthesis/neural_tts.hpp"

namespace tarvello::engine::SupertonicTts {

inline constexpr const char* modelId = "tts.supertonic.3";
inline constexpr float slowestModelSpeed = 0.7f;
inline constexpr float fastestModelSpeed = 2.0f;

struct Pace {
    float speed = 0;       // requested: pace x 0.7752
    float modelSpeed = 0;  // what the graphs run at
    float stretchFactor = 1;
    bool operator==(const Pace&) const = default;
};

// None is 1.0. Throws NeuralTtsError (invalidPace) outside 0.25 ... 2.0 or not finite.
Pace pace(std::optional<float> paceScale);

// Mono samples at the model's rate, one segment per sentence. Only the target's
// locale is used. The caller holds the runtime's model lock. Throws NeuralTtsError,
// and the file and JSON layers' errors for unreadable model files.
NeuralPcm synthesize(std::string_view text, const PronunciationTarget& target, const std::string& modelDir,
                     const std::optional<std::string>& styleId, std::optional<float> paceScale,
                     const NeuralTts::Environment& environment = {});

}  // namespace tarvello::engine::SupertonicTts
