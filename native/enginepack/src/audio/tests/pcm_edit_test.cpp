#include "audio/pcm_edit.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvello::engine {
namespace {

TEST(PcmEditMatchLevel, ScalesToTheReferenceAndSoftLimits) {
    // Equal RMS: no gain, so only the limiter acts on each value.
    struct Case {
        float in;
        float out;
    };
    for (const Case& c : {Case{1.0f, 0.8869f}, Case{0.8f, 0.7846f}, Case{2.0f, 0.9867f},
                          Case{-2.0f, -0.9867f}, Case{0.5f, 0.5f}, Case{0.7f, 0.7f}}) {
        const std::vector<float> in{c.in};
        EXPECT_NEAR(PcmEdit::matchLevel(in, in)[0], c.out, 1e-4f) << c.in;
    }
    const std::vector<float> quiet{0.1f, -0.1f, 0.1f, -0.1f};
    const std::vector<float> louder{0.2f, -0.2f, 0.2f, -0.2f};
    const auto matched = PcmEdit::matchLevel(quiet, louder);
    for (std::size_t i = 0; i < matched.size(); ++i) EXPECT_NEAR(matched[i], louder[i], 1e-6f);
    for (float x : PcmEdit::matchLevel(std::vector<float>(10, 5.0f), std::vector<float>(10, 3.0f))) {
        EXPECT_LE(std::abs(x), 0.99f);
    }
}

TEST(PcmEditMatchLevel, NearSilentInputGetsNoGainButIsStillLimited) {
    const std::vector<float> reference(4, 0.5f);
    std::vector<float> whisper(1000, 0.0f);
    whisper[0] = 1e-6f;
    EXPECT_EQ(PcmEdit::matchLevel(whisper, reference), whisper);
    // A silent reference gives no gain either; the peak of 1.0 is still limited.
    const auto limited = PcmEdit::matchLevel(std::vector<float>{1.0f, 0.0f}, std::vector<float>{0.0f});
    EXPECT_NEAR(limited[0], 0.8869f, 1e-4f);
    EXPECT_TRUE(PcmEdit::matchLevel({}, reference).empty());
}

TEST(PcmEditTrim, TrimsQuietEdgesWithAGuard) {
    const std::vector<float> in{0, 0, 0, 0.5f, 0.2f, 0, 0, 0};
    struct Case {
        float threshold;
        float guardSeconds;
        bool trimTail;
        std::vector<float> out;
    };
    const std::vector<Case> cases{
        {0.01f, 0, true, {0.5f, 0.2f}},
        {-0.01f, 0, true, {0.5f, 0.2f}},
        {0.01f, 1, true, {0, 0.5f, 0.2f, 0}},  // 1 s at 1 Hz is one sample
        {0.01f, 0, false, {0.5f, 0.2f, 0, 0, 0}},
        {0.01f, 10, true, in},
        {0.9f, 0, true, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PcmEdit::trimEdgeSilence(in, 1.0, c.threshold, c.guardSeconds, c.trimTail), c.out)
            << c.threshold << " " << c.guardSeconds << " " << c.trimTail;
    }
    EXPECT_TRUE(PcmEdit::trimEdgeSilence({}, 16000, 0.01f, 0, true).empty());
}

TEST(PcmEditFades, FadesBothEndsLinearly) {
    EXPECT_EQ(PcmEdit::applyEdgeFades({1, 1, 1}, 16000, 10), (std::vector<float>{0, 1, 0}));
    EXPECT_EQ(PcmEdit::applyEdgeFades({1, 1, 1, 1, 1, 1}, 2, 1),
              (std::vector<float>{0, 0.5f, 1, 1, 0.5f, 0}));
    EXPECT_EQ(PcmEdit::applyEdgeFades({1, 1}, 16000, 0), (std::vector<float>{1, 1}));
    EXPECT_EQ(PcmEdit::applyEdgeFades({1}, 16000, 1), (std::vector<float>{1}));
    EXPECT_TRUE(PcmEdit::applyEdgeFades({}, 16000, 1).empty());
}

}  // namespace
}  // namespace tarvello::engine
