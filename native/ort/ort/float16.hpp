#pragma once
// IEEE 754 binary16 conversions: to half with rounding to nearest, ties to even (values beyond the half
// range become infinities), and back to float exactly.

#include <cstddef>
#include <cstdint>

namespace tarvello::ort {

uint16_t floatToHalf(float value);
float halfToFloat(uint16_t bits);

void floatsToHalves(const float* in, std::size_t count, uint16_t* out);
void halvesToFloats(const uint16_t* in, std::size_t count, float* out);

}  // namespace tarvello::ort
