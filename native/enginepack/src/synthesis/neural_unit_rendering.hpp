#pragma once
// The part Piper and Kokoro share: a requested pace becomes a model speed and a
// stretch factor, and a text is rendered in units, joined, stretched to the pace
// and its segments rescaled.
#include <cstdint>
#include <optional>
#include <string_view>

#include "synthesis/reference_tts.hpp"

namespace tarvello::engine::NeuralUnitRendering {

inline constexpr float baseSpeed = 0.7752f;  // 0.85 reference pace x 0.912 teaching factor
inline constexpr float fastestSpeed = 1.5504f;
inline constexpr float lowestSpeed = 0.1f;
inline constexpr float largestStretch = 4.0f;
inline constexpr float stretchThreshold = 1.0001f;

struct PaceSplit {
    float speed = baseSpeed;
    float stretch = 1.0f;  // at least 1
    bool operator==(const PaceSplit&) const = default;
};

// A pace of 1 or more is reached by speaking faster, below 1 by stretching.
PaceSplit splitPace(std::optional<float> paceScale);

// Above stretchThreshold: lengthens the audio by `stretch` at the level of the
// unstretched audio and rescales the segments to the new length. Throws
// NeuralTtsError (inferenceFailed) when the stretch yields nothing.
void stretchToPace(ReferenceTts::Rendered& rendered, double sampleRate, float stretch);

// Units at sampleRate with the reference pacing constants (cost: a word's
// character count), then emptyAudio for no samples and stretchToPace.
ReferenceTts::Rendered render(std::string_view text, double sampleRate, int64_t budget, float stretch,
                              const ReferenceTts::RenderUnit& renderUnit);

}  // namespace tarvello::engine::NeuralUnitRendering
