#pragma once
// IEEE 754 half precision to single precision, as phonemed sends its logits.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tarvello::engine {

float float16ToFloat32(std::uint16_t bits);
// The first `count` little-endian halves of `bytes`; the caller ensures
// bytes.size() >= 2 * count.
std::vector<float> decodeFloat16ToFloat32(std::span<const std::uint8_t> bytes, std::size_t count);

}  // namespace tarvello::engine
