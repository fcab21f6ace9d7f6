/*
 * Checks the complex Fourier transform against a direct sum, and the frame levels and median
 * against values worked out by hand or in a plain loop. complexDft works in place, so the tests
 * hand it copies and keep the input for comparison. Its bool result is tested too: true for
 * lengths 0 and 1, false with the input kept when no plan can be made.
 */
#include "audio/complex_dft.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <thread>

#include "audio/fft_plan.hpp"
#include "audio/frame_levels.hpp"

namespace tarvello::engine {
namespace {

using AudioPrep::complexDft;

// The textbook O(n^2) transform, for reference.
void naiveDft(const std::vector<double>& re, const std::vector<double>& im, bool inverse,
              std::vector<double>& outRe, std::vector<double>& outIm) {
    const std::size_t n = re.size();
    outRe.assign(n, 0);
    outIm.assign(n, 0);
    const double sign = inverse ? 1.0 : -1.0;
    for (std::size_t k = 0; k < n; ++k) {
        std::complex<double> sum = 0;
        for (std::size_t j = 0; j < n; ++j) {
            // Turns repeat every n steps, so j * k can be reduced first: for n = 1000 and j = k =
            // 999, 998001 becomes 1. The small angle keeps the reference accurate.
            const double angle =
                sign * 2 * std::numbers::pi * static_cast<double>((j * k) % n) / static_cast<double>(n);
            sum += std::complex<double>(re[j], im[j]) * std::polar(1.0, angle);
        }
        outRe[k] = sum.real();
        outIm[k] = sum.imag();
    }
}

class ComplexDftLengths : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ComplexDftLengths, MatchesTheDefinitionAndRoundTripsTimesN) {
    const std::size_t n = GetParam();
    // Seeded with the length, so each length has its own input and a failure can be repeated.
    std::mt19937 generator(static_cast<unsigned>(n));
    std::uniform_real_distribution<double> uniform(-1, 1);
    std::vector<double> re(n), im(n);
    for (std::size_t i = 0; i < n; ++i) {
        re[i] = uniform(generator);
        im[i] = uniform(generator);
    }
    for (bool inverse : {false, true}) {
        std::vector<double> expectedRe, expectedIm;
        naiveDft(re, im, inverse, expectedRe, expectedIm);
        std::vector<double> gotRe = re, gotIm = im;
        ASSERT_TRUE(complexDft(gotRe, gotIm, inverse));
        for (std::size_t k = 0; k < n; ++k) {
            EXPECT_NEAR(gotRe[k], expectedRe[k], 1e-9) << "n=" << n << " k=" << k;
            EXPECT_NEAR(gotIm[k], expectedIm[k], 1e-9) << "n=" << n << " k=" << k;
        }
    }
    std::vector<double> r = re, i = im;
    ASSERT_TRUE(complexDft(r, i, false));
    ASSERT_TRUE(complexDft(r, i, true));
    for (std::size_t k = 0; k < n; ++k) {
        // Neither direction divides by n, so forward and then inverse gives the input times n: at
        // n = 8 a value of 0.5 comes back as 4.
        EXPECT_NEAR(r[k], re[k] * static_cast<double>(n), 1e-9);
        EXPECT_NEAR(i[k], im[k] * static_cast<double>(n), 1e-9);
    }
}

// Powers of two (FFTW directly) and others (chirp-z), including primes.
INSTANTIATE_TEST_SUITE_P(PowerOfTwoAndChirpZ, ComplexDftLengths,
                         ::testing::Values(2, 3, 5, 8, 12, 97, 512, 1000));

TEST(ComplexDft, SingleElementAndEmptyAreUnchanged) {
    std::vector<double> re{0.25}, im{-0.5};
    EXPECT_TRUE(complexDft(re, im, false));
    EXPECT_EQ(re, std::vector<double>{0.25});
    EXPECT_EQ(im, std::vector<double>{-0.5});
    std::vector<double> none, noneIm;
    EXPECT_TRUE(complexDft(none, noneIm, true));
}

TEST(ComplexDft, MismatchedLengthsAreRejected) {
    // Real and imaginary parts must pair up; unequal lengths are reported by an exception, not by
    // the false that stands for a missing plan.
    std::vector<double> re(4), im(3);
    EXPECT_THROW((void)complexDft(re, im, false), std::invalid_argument);
}

TEST(ComplexDft, ReportsFailureAndKeepsInputWhenNoTransformCanBeSetUp) {
    // One power of two and one other length, so the failure is tried on both ways of computing the
    // transform.
    for (std::size_t n : {8u, 12u}) {
        std::vector<double> re(n, 1.0), im(n, 0.0);
        // Lives for one round of the loop, so each length sets up its own refusal.
        fft::ScopedPlanRefusal refuse;
        EXPECT_FALSE(complexDft(re, im, false));
        EXPECT_EQ(re, std::vector<double>(n, 1.0));
        EXPECT_EQ(im, std::vector<double>(n, 0.0));
    }
}

TEST(ComplexDft, ConcurrentTransformsAgreeWithASerialOne) {
    std::vector<double> re(1000), im(1000, 0.0);
    // The squared index makes the frequency rise along the signal, which spreads it over many
    // output bins.
    for (std::size_t i = 0; i < re.size(); ++i) re[i] = std::sin(0.01 * static_cast<double>(i * i));
    std::vector<double> serialRe = re, serialIm = im;
    ASSERT_TRUE(complexDft(serialRe, serialIm, false));
    std::vector<std::vector<double>> results(8);
    std::vector<std::thread> threads;
    for (auto& result : results) {
        threads.emplace_back([&] {
            for (int round = 0; round < 20; ++round) {
                std::vector<double> r = re, i = im;
                // A failure in the first round leaves the result empty, so the comparison after
                // the joins fails for that thread.
                if (!complexDft(r, i, false)) return;
                result = r;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // Exact equality is fair here, since every run does the same arithmetic on the same input.
    for (const auto& result : results) EXPECT_EQ(result, serialRe);
}

TEST(RmsFrames, FrameCountsAtTheWindowBoundary) {
    struct Case {
        std::size_t samples;
        std::size_t frames;
    };
    // At 16000 Hz, 40 ms is a window of 640 samples and 20 ms a step of 320. A frame needs a full
    // window: 959 samples still give one, and 960 = 640 + 320 gives two.
    for (const Case& c : {Case{0, 0}, Case{639, 0}, Case{640, 1}, Case{959, 1}, Case{960, 2}}) {
        EXPECT_EQ(AudioPrep::rmsFrames(std::vector<float>(c.samples, 0.5f), 16000, 40, 20).size(), c.frames)
            << c.samples;
    }
    // A rate of zero has no usable window, so the answer is an empty list.
    EXPECT_TRUE(AudioPrep::rmsFrames(std::vector<float>(1000, 0.5f), 0, 40, 20).empty());
    const auto levels = AudioPrep::rmsFrames(std::vector<float>(960, 0.5f), 16000, 40, 20);
    EXPECT_FLOAT_EQ(levels[0], 0.5f);
}

// Frames are summed several at a time: each level must still be its own window's, to the bit
// of the sum taken in the window's order. Seven frames: a group and a rest.
TEST(RmsFrames, EachLevelIsItsOwnWindowsInOrder) {
    // The seventh window ends at 6 * 320 + 640 = 2560; the last 100 samples fill no further window
    // and must not add a frame.
    std::vector<float> samples(640 + 6 * 320 + 100);
    // The pattern repeats after 1013 samples, longer than a window, so a level taken from the
    // wrong place would differ.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>((i * 7919) % 1013) * 1e-3f - 0.5f;
    const auto levels = AudioPrep::rmsFrames(samples, 16000, 40, 20);
    ASSERT_EQ(levels.size(), 7U);
    for (std::size_t j = 0; j < levels.size(); ++j) {
        // Summed in double and in sample order, because floating-point sums depend on their order
        // and the comparison below is exact.
        double sum = 0;
        for (std::size_t i = j * 320; i < j * 320 + 640; ++i)
            sum += static_cast<double>(samples[i]) * samples[i];
        EXPECT_EQ(levels[j], static_cast<float>(std::sqrt(sum / 640.0))) << j;
    }
}

TEST(Median, OddEvenAndEmpty) {
    EXPECT_EQ(AudioPrep::median({3, 1, 2}), 2.0f);
    // Sorted this is 1, 2, 3, 4, and an even count takes the mean of the middle two: (2 + 3) / 2 =
    // 2.5.
    EXPECT_EQ(AudioPrep::median({4, 1, 3, 2}), 2.5f);
    EXPECT_EQ(AudioPrep::median({}), std::nullopt);
}

}  // namespace
}  // namespace tarvello::engine
