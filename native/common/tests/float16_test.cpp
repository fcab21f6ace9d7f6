#include "common/float16.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace tarvello::common {
namespace {

TEST(Float16, RoundsToNearestEvenAndSaturatesToInfinity) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float in;
        uint16_t bits;
    };
    const Case cases[] = {
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {1.0f, 0x3c00},
        {-2.0f, 0xc000},
        {65504.0f, 0x7bff},
        {65519.0f, 0x7bff},
        {65520.0f, 0x7c00},
        {1e9f, 0x7c00},
        {-1e9f, 0xfc00},
        {inf, 0x7c00},
        {-inf, 0xfc00},
        {5.9604645e-8f, 0x0001},
        {2.9802322e-8f, 0x0000},       // half of the smallest subnormal: ties to even (zero)
        {8.940697e-8f, 0x0002},        // 1.5 subnormal steps: ties to even (2)
        {1.0f + 1.0f / 2048, 0x3c00},  // exactly between 1 and the next half: even (1)
        {1.0f + 3.0f / 2048, 0x3c02},  // between the first and second step above 1: even (second)
        {6.1035156e-5f, 0x0400},       // smallest normal
    };
    for (const Case& c : cases) {
        EXPECT_EQ(floatToHalf(c.in), c.bits) << c.in;
    }
    EXPECT_EQ(floatToHalf(std::nanf("")) & 0x7c00, 0x7c00);
    EXPECT_NE(floatToHalf(std::nanf("")) & 0x03ff, 0);
}

TEST(Float16, EveryHalfWidensExactlyAndNarrowsBackToItself) {
    for (uint32_t bits = 0; bits <= 0xffff; ++bits) {
        const auto h = static_cast<uint16_t>(bits);
        const float f = halfToFloat(h);
        if (std::isnan(f)) {
            EXPECT_EQ(h & 0x7c00, 0x7c00);
            continue;
        }
        ASSERT_EQ(floatToHalf(f), h) << bits;
    }
    EXPECT_EQ(halfToFloat(0x0001), 5.9604645e-8f);
    EXPECT_EQ(halfToFloat(0xfbff), -65504.0f);
}

TEST(Float16, WidensEveryClassOfValueFromLittleEndianBytes) {
    // 1, -2, the smallest and largest subnormals, infinity, NaN, -0 and the largest finite half.
    const std::vector<std::uint8_t> bytes = {0x00, 0x3C, 0x00, 0xC0, 0x01, 0x00, 0xFF, 0x03,
                                             0x00, 0x7C, 0x00, 0x7E, 0x00, 0x80, 0xFF, 0x7B};
    const std::vector<float> values = halvesFromLittleEndian(bytes, 8);
    ASSERT_EQ(values.size(), 8u);
    EXPECT_EQ(values[0], 1.0f);
    EXPECT_EQ(values[1], -2.0f);
    EXPECT_EQ(values[2], std::ldexp(1.0f, -24));
    EXPECT_EQ(values[3], 1023 * std::ldexp(1.0f, -24));
    EXPECT_EQ(values[4], std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(values[5]));
    EXPECT_TRUE(std::signbit(values[6]) && values[6] == 0.0f);
    EXPECT_EQ(values[7], 65504.0f);
    EXPECT_TRUE(halvesFromLittleEndian(bytes, 0).empty());
}

}  // namespace
}  // namespace tarvello::common
