#include "common/float16.hpp"

#include <bit>

namespace tarvello::common {

// Branch-light bit conversions, so the bulk loops stay simple enough for the compiler to vectorise.
uint16_t floatToHalf(float value) {
    constexpr uint32_t kFloatInfinity = 255u << 23;
    constexpr uint32_t kHalfOverflow = (127u + 16u) << 23;  // 65536.0f: rounds to infinity from here on
    constexpr uint32_t kSubnormalMagic = ((127u - 15u) + (23u - 10u) + 1u) << 23;
    uint32_t f = std::bit_cast<uint32_t>(value);
    const uint32_t sign = f & 0x80000000u;
    f ^= sign;
    uint32_t out;
    if (f >= kHalfOverflow) {
        out = f > kFloatInfinity ? 0x7e00u : 0x7c00u;
    } else if (f < (113u << 23)) {
        // Below the smallest normal half: adding the magic number makes the FPU round the mantissa for us.
        const float shifted = std::bit_cast<float>(f) + std::bit_cast<float>(kSubnormalMagic);
        out = std::bit_cast<uint32_t>(shifted) - kSubnormalMagic;
    } else {
        const uint32_t mantissaOdd = (f >> 13) & 1u;
        f += (static_cast<uint32_t>(15 - 127) << 23) + 0xfffu + mantissaOdd;
        out = f >> 13;
    }
    return static_cast<uint16_t>(out | (sign >> 16));
}

float halfToFloat(uint16_t bits) {
    constexpr uint32_t kShiftedExponent = 0x7c00u << 13;
    uint32_t out = (static_cast<uint32_t>(bits) & 0x7fffu) << 13;
    const uint32_t exponent = out & kShiftedExponent;
    out += (127u - 15u) << 23;
    if (exponent == kShiftedExponent) {
        out += (128u - 16u) << 23;  // infinity or NaN
    } else if (exponent == 0) {
        out += 1u << 23;  // subnormal: renormalise through the FPU
        out = std::bit_cast<uint32_t>(std::bit_cast<float>(out) - std::bit_cast<float>(113u << 23));
    }
    out |= (static_cast<uint32_t>(bits) & 0x8000u) << 16;
    return std::bit_cast<float>(out);
}

void floatsToHalves(const float* in, std::size_t count, uint16_t* out) {
    for (std::size_t i = 0; i < count; ++i) out[i] = floatToHalf(in[i]);
}

void halvesToFloats(const uint16_t* in, std::size_t count, float* out) {
    for (std::size_t i = 0; i < count; ++i) out[i] = halfToFloat(in[i]);
}

std::vector<float> halvesFromLittleEndian(std::span<const std::uint8_t> bytes, std::size_t count) {
    std::vector<float> values(count);
    for (std::size_t i = 0; i < count; ++i)
        values[i] = halfToFloat(static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    return values;
}

}  // namespace tarvello::common
