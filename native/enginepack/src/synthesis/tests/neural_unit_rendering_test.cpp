#include <gtest/gtest.h>

#include <cmath>

#include "synthesis/neural_tts_error.hpp"
#include "synthesis/neural_unit_rendering.hpp"

namespace tarvello::engine {
namespace {

using NeuralUnitRendering::PaceSplit;
using NeuralUnitRendering::splitPace;

TEST(NeuralUnitRendering, PaceSplitTable) {
    EXPECT_EQ(splitPace(std::nullopt), (PaceSplit{0.7752f, 1.0f}));
    EXPECT_EQ(splitPace(0.5f), (PaceSplit{0.7752f, 2.0f}));
    EXPECT_EQ(splitPace(0.1f), (PaceSplit{0.7752f, 4.0f}));
    EXPECT_FLOAT_EQ(splitPace(1.5f).speed, 1.1628f);
    EXPECT_EQ(splitPace(1.5f).stretch, 1.0f);
    EXPECT_EQ(splitPace(3.0f), (PaceSplit{1.5504f, 1.0f}));
    EXPECT_EQ(splitPace(NAN), (PaceSplit{1.5504f, 1.0f}));
    EXPECT_LE(splitPace(0.99995f).stretch, NeuralUnitRendering::stretchThreshold);
}

std::vector<float> tone(const std::vector<std::string>&) {
    std::vector<float> v(16000);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 180 * i / 16000.0));
    return v;
}

TEST(NeuralUnitRendering, StretchRescalesSegments) {
    const auto plain = NeuralUnitRendering::render("One. Two.", 16000, 0, 1.0f, tone);
    const auto slow = NeuralUnitRendering::render("One. Two.", 16000, 0, 2.0f, tone);
    ASSERT_EQ(plain.segments.size(), 2u);
    ASSERT_EQ(slow.segments.size(), 2u);
    EXPECT_EQ(plain.segments[1].leadingGapMs, 200);
    EXPECT_EQ(slow.segments[1].leadingGapMs, 400);
    EXPECT_NEAR(static_cast<double>(slow.samples.size()), 2.0 * plain.samples.size(), 1.0);
    EXPECT_NEAR(slow.segments[1].startMs, 2 * plain.segments[1].startMs, 1);
    EXPECT_EQ(slow.segments[1].words, std::vector<std::string>{"Two."});
    EXPECT_TRUE(slow.segments[1].isSentenceStart);
    for (float v : slow.samples) ASSERT_LT(std::abs(v), 0.99f);
}

TEST(NeuralUnitRendering, NoAudioIsAnError) {
    const auto silent = [](const std::vector<std::string>&) { return std::vector<float>(800, 0.0f); };
    for (const char* text : {"", "  \n", "Quiet."}) {
        try {
            NeuralUnitRendering::render(text, 16000, 0, 1.0f, silent);
            ADD_FAILURE() << text;
        } catch (const NeuralTtsError& error) {
            EXPECT_EQ(error.kind(), NeuralTtsError::Case::emptyAudio);
        }
    }
}

}  // namespace
}  // namespace tarvello::engine
