#pragma once
// Limits the engine puts on audio that comes from outside (drops, uploads).

namespace tarvello::engine {

// The longest audio the engine decodes, in seconds.
inline constexpr int kMaxAudioSeconds = 600;

}  // namespace tarvello::engine
