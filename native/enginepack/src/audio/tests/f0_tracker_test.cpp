#include "audio/f0_tracker.hpp"

#include <gtest/gtest.h>

#include "audio_fixtures.hpp"

namespace tarvello::engine {
namespace {

using testing::sine;

TEST(F0Tracker, SineGivesItsPitchInEveryFrameThatFitsAndZeroAfter) {
    const auto tone = sine(200.0, 1.0, 16000, 0.5f);
    const int frameCount = 50;  // 20 ms hops over one second
    const auto contour = F0Tracker::f0Contour(tone, 16000, frameCount, 20);
    ASSERT_EQ(contour.size(), static_cast<std::size_t>(frameCount));
    // A frame fits when start + 800 + 320 <= 16000, i.e. j <= 46.
    for (int j = 0; j < frameCount; ++j) {
        if (j * 320 + 800 + 320 <= 16000) {
            EXPECT_NEAR(contour[j], 200.0f, 0.1f) << "frame " << j;
        } else {
            EXPECT_EQ(contour[j], 0.0f) << "frame " << j;
        }
    }
}

TEST(F0Tracker, SilenceAndOutOfRangeArguments) {
    const std::vector<float> silence(16000, 0.0f);
    EXPECT_EQ(F0Tracker::f0Contour(silence, 16000, 49, 20), std::vector<float>(49, 0.0f));
    const auto tone = sine(200.0, 0.5, 16000, 0.5f);
    EXPECT_TRUE(F0Tracker::f0Contour({}, 16000, 10, 20).empty());
    EXPECT_TRUE(F0Tracker::f0Contour(tone, 0, 10, 20).empty());
    EXPECT_TRUE(F0Tracker::f0Contour(tone, 16000, 0, 20).empty());
    EXPECT_TRUE(F0Tracker::f0Contour(tone, 16000, 10, 0).empty());
}

TEST(F0Tracker, FramesPastTheEndAreUnvoiced) {
    const auto tone = sine(200.0, 0.2, 16000, 0.5f);  // 3200 samples
    const auto contour = F0Tracker::f0Contour(tone, 16000, 30, 20);
    ASSERT_EQ(contour.size(), 30u);
    for (int j = 0; j < 30; ++j) {
        if (j * 320 + 1120 > 3200) {
            EXPECT_EQ(contour[j], 0.0f) << j;
        }
    }
    EXPECT_NEAR(contour[0], 200.0f, 0.1f);
}

TEST(F0Tracker, PitchOutsideTheConfiguredRangeIsUnvoiced) {
    const auto tone = sine(200.0, 1.0, 16000, 0.5f);
    F0Tracker::Config config;
    config.fMaxHz = 150.0;  // 200 Hz is periodic but above the range; its octave below is not
    config.fMinHz = 120.0;
    for (float value : F0Tracker::f0Contour(tone, 16000, 40, 20, config)) EXPECT_EQ(value, 0.0f);
}

// A minute's frames and more are found in two halves at once; one frame fewer is a
// single pass. The two agree frame for frame, the seam between the halves
// included, up to the last frame of the shorter, which it leaves unsmoothed.
TEST(F0Tracker, ALongTakeFoundInHalvesMatchesOnePass) {
    const auto take = testing::speechLikeTake(61, 16000, 12);
    const std::size_t frames = 3000;
    const auto halves = F0Tracker::f0Contour(take, 16000, static_cast<int>(frames), 20);
    const auto onePass = F0Tracker::f0Contour(take, 16000, static_cast<int>(frames - 1), 20);
    ASSERT_EQ(halves.size(), frames);
    std::size_t voiced = 0;
    for (std::size_t j = 0; j + 2 < frames; ++j) {
        voiced += onePass[j] > 0;
        ASSERT_EQ(halves[j], onePass[j]) << "frame " << j;
    }
    EXPECT_GT(voiced, frames / 2);  // the seam falls among voiced frames
    EXPECT_GT(halves[frames / 2], 0.0f);
}

TEST(F0Tracker, MedianSmoothingStaysInsideVoicedRuns) {
    struct Case {
        std::vector<float> in, out;
    };
    const std::vector<Case> cases{
        {{0, 120, 200, 130, 0}, {0, 120, 130, 130, 0}},
        {{100, 0, 300}, {100, 0, 300}},
        {{0, 150, 0}, {0, 150, 0}},
        {{100, 300}, {100, 300}},
        {{100, 300, 200, 250}, {100, 200, 250, 250}},
    };
    for (const Case& c : cases) EXPECT_EQ(F0Tracker::medianFilteredWithinVoicedRuns(c.in), c.out);
}

}  // namespace
}  // namespace tarvello::engine
