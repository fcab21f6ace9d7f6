#include <gtest/gtest.h>

#include <cmath>

#include "synthesis/neural_render_dispatch.hpp"

namespace tarvello::engine {
namespace {

using NeuralRenderDispatch::neuralPaceScale;
using NeuralRenderDispatch::resampleLinear;

TEST(NeuralRenderDispatch, PaceScaleFromPaceOrRate) {
    EXPECT_EQ(neuralPaceScale(0.3f, 1.0f), 1.0f);
    EXPECT_EQ(neuralPaceScale(std::nullopt, NAN), 1.0f);
    EXPECT_EQ(neuralPaceScale(std::nullopt, 3.0f), 2.0f);
    EXPECT_EQ(neuralPaceScale(std::nullopt, 0.1f), 0.25f);
    EXPECT_FLOAT_EQ(*neuralPaceScale(0.3f, std::nullopt), 0.6f);
    EXPECT_EQ(neuralPaceScale(0.1f, std::nullopt), 0.5f);
    EXPECT_EQ(neuralPaceScale(1.0f, std::nullopt), 1.5f);
    EXPECT_EQ(neuralPaceScale(std::nullopt, std::nullopt), std::nullopt);
}

TEST(NeuralRenderDispatch, ResampleLengthsAndEdges) {
    const std::vector<float> ramp = [] {
        std::vector<float> v(2400);
        for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(i) / 2400.0f;
        return v;
    }();
    EXPECT_EQ(resampleLinear(ramp, 24000, 16000).size(), 1600u);
    EXPECT_EQ(resampleLinear(ramp, 16000.0005, 16000), ramp);
    EXPECT_EQ(resampleLinear({0.25f}, 24000, 16000), std::vector<float>{0.25f});
    EXPECT_EQ(resampleLinear({0.25f}, 8000, 16000), (std::vector<float>{0.25f, 0.25f}));
    EXPECT_TRUE(resampleLinear({}, 24000, 16000).empty());
    // A rate of 0 carries no timing: nothing comes out, and the render reports empty audio.
    EXPECT_TRUE(resampleLinear(ramp, 0, 16000).empty());
}

TEST(NeuralRenderDispatch, ResampleKeepsLevelAndTone) {
    std::vector<float> constant(2400, 0.4f);
    for (float v : resampleLinear(constant, 24000, 16000)) ASSERT_NEAR(v, 0.4f, 1e-5f);
    // A 200 Hz tone keeps its amplitude and phase at the new rate.
    std::vector<float> tone(24000);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * std::sin(2 * M_PI * 200 * i / 24000.0);
    const auto out = resampleLinear(tone, 24000, 16000);
    ASSERT_EQ(out.size(), 16000u);
    for (std::size_t i = 100; i < 15900; i += 37)
        ASSERT_NEAR(out[i], 0.5 * std::sin(2 * M_PI * 200 * i / 16000.0), 2e-3);
}

TEST(NeuralRenderDispatch, CanonicalIdentity) {
    EXPECT_STREQ(NeuralRenderDispatch::identity(NeuralTtsModel::kokoro).canonicalArtifactId,
                 "tts.kokoro.onnx.q8");
    EXPECT_STREQ(NeuralRenderDispatch::identity(NeuralTtsModel::piper).canonicalArtifactId,
                 "tts.piper.en-us-lessac-medium");
    EXPECT_EQ(NeuralRenderDispatch::identity(NeuralTtsModel::supertonic).backend, TtsBackend::supertonic);
}

}  // namespace
}  // namespace tarvello::engine
