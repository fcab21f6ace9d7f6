/*
 * Checks TimeStretch::wsola directly on samples in memory, without files or a cache. Generated
 * signals with known properties go in, and the tests compare length, silence, pitch and level of
 * what comes out, as well as the inputs that must pass through untouched.
 */
#include "audio/time_stretch.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "audio_fixtures.hpp"

namespace tarvello::engine {
namespace {

TEST(Wsola, GuardsReturnTheInputUnchanged) {
    const std::vector<float> in{0.1f, 0.2f, 0.3f};
    struct Case {
        float factor;
        double rate;
        std::vector<float> samples;
    };
    // Factors that do not exceed 1 or are not finite, a zero rate, and a single sample, which is
    // too short to stretch.
    const std::vector<Case> cases{{1.0f, 16000, in},
                                  {0.5f, 16000, in},
                                  {std::numeric_limits<float>::quiet_NaN(), 16000, in},
                                  {std::numeric_limits<float>::infinity(), 16000, in},
                                  {2.0f, 0, in},
                                  {2.0f, 16000, {0.4f}}};
    for (const Case& c : cases) EXPECT_EQ(TimeStretch::wsola(c.samples, c.rate, c.factor), c.samples);
}

TEST(Wsola, OutputLengthIsTheRoundedProduct) {
    struct Case {
        std::size_t n;
        float factor;
        double rate;
        std::size_t length;
    };
    // Halves round up: 1001 times 1.5 is 1501.5 and gives 1502, and 4410 times 1.25 is 5512.5 and
    // gives 5513. A factor just above 1 may add no sample at all.
    for (const Case& c :
         {Case{16000, 2.0f, 16000, 32000}, Case{3, 1.0001f, 16000, 3}, Case{1001, 1.5f, 24000, 1502},
          Case{4410, 1.25f, 44100, 5513}, Case{2205, 3.0f, 11025, 6615}}) {
        const auto out = TimeStretch::wsola(testing::noise(c.n, 0.1f, 7), c.rate, c.factor);
        EXPECT_EQ(out.size(), c.length) << c.n << " x " << c.factor;
    }
}

TEST(Wsola, SilenceStaysSilent) {
    const auto out = TimeStretch::wsola(std::vector<float>(8000, 0.0f), 16000, 1.7f);
    ASSERT_EQ(out.size(), 13600u);
    for (float v : out) EXPECT_EQ(v, 0.0f);
}

// Counts upward zero crossings to estimate a tone's frequency.
double toneFrequency(const std::vector<float>& x, std::size_t from, std::size_t to, double rate) {
    std::size_t first = 0, last = 0, crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (x[i - 1] < 0 && x[i] >= 0) {
            if (crossings == 0) first = i;
            last = i;
            ++crossings;
        }
    }
    // N crossings enclose N - 1 periods. The range must hold at least two crossings, or there is
    // no distance to divide by.
    return (crossings - 1) * rate / static_cast<double>(last - first);
}

TEST(Wsola, AToneKeepsItsFrequencyAndLevel) {
    for (double rate : {16000.0, 24000.0, 44100.0}) {
        const auto tone = testing::sine(220.0, 1.0, static_cast<int>(rate), 0.5f);
        const auto out = TimeStretch::wsola(tone, rate, 1.5f);
        ASSERT_EQ(out.size(), static_cast<std::size_t>(std::llround(1.5 * tone.size())));
        // Measures from 0.1 s to 1.4 s of the 1.5 s output, leaving out both ends, where the last
        // frames can run into padding.
        const auto end = static_cast<std::size_t>(1.4 * rate);
        EXPECT_NEAR(toneFrequency(out, static_cast<std::size_t>(0.1 * rate), end, rate), 220.0, 1.0) << rate;
        // Frames lined up in phase overlap-add to the original amplitude.
        float peak = 0;
        for (std::size_t i = static_cast<std::size_t>(0.1 * rate); i < end; ++i)
            peak = std::max(peak, std::abs(out[i]));
        EXPECT_NEAR(peak, 0.5f, 0.02f) << rate;
    }
}

}  // namespace
}  // namespace tarvello::engine
