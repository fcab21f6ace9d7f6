#pragma once
// IEEE 754 binary16 conversions: to half with rounding to nearest, ties to even (values beyond the half
// range become infinities), and back to float exactly.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tarvello::common {

uint16_t floatToHalf(float value);
float halfToFloat(uint16_t bits);

void floatsToHalves(const float* in, std::size_t count, uint16_t* out);
void halvesToFloats(const uint16_t* in, std::size_t count, float* out);
// The first `count` little-endian halves of `bytes`, as phonemed sends its logits; the
// caller ensures bytes.size() >= 2 * count.
std::vector<float> halvesFromLittleEndian(std::span<const std::uint8_t> bytes, std::size_t count);

}  // namespace tarvello::common
