#pragma once
// Milliseconds to whole samples, as every frame-wise analysis counts them.
#include <cstddef>
#include <cstdint>

namespace tarvello::engine::AudioPrep {

// sampleRate * ms / 1000, truncated; 1 when that product is below 1000.
inline std::size_t samplesForMs(int sampleRate, int milliseconds) {
    const std::int64_t product = static_cast<std::int64_t>(sampleRate) * milliseconds;
    return product < 1000 ? 1 : static_cast<std::size_t>(product / 1000);
}

}  // namespace tarvello::engine::AudioPrep
