#include <gtest/gtest.h>

#include "data/prosody/stress/stress_display.hpp"

namespace tarvello::app {
namespace {

QString u(const char* text) {
    return QString::fromUtf8(text);
}

const QString kHelloIpa = QString::fromUtf8("h ə ˈl oʊ");
const QString kHello = QStringLiteral("hello");

TEST(StressDisplayPolicy, SuppressedCases) {
    EXPECT_EQ(resolveStressDisplay(1, kHelloIpa, u("fr-FR"), std::nullopt, kHello),
              StressDisplay::suppressed());
    EXPECT_EQ(resolveStressDisplay(1, kHelloIpa, u("ko"), std::nullopt, kHello), StressDisplay::suppressed());
    EXPECT_EQ(resolveStressDisplay(std::nullopt, u("ˈk æ t"), u("en"), std::nullopt, u("cat")),
              StressDisplay::suppressed());
    // Two vowel runs in the IPA but no vowel letter to carry them.
    EXPECT_EQ(resolveStressDisplay(std::nullopt, kHelloIpa, u("en"), std::nullopt, u("hll")),
              StressDisplay::suppressed());
}

TEST(StressDisplayPolicy, MeasuredAndNotMeasured) {
    const StressDisplay unmeasured =
        resolveStressDisplay(std::nullopt, kHelloIpa, u("en"), std::nullopt, kHello);
    EXPECT_EQ(unmeasured.measurement, StressMeasurement::notMeasured);
    EXPECT_EQ(unmeasured.expectedPhonemeIndex, 3);
    EXPECT_EQ(unmeasured.unmeasuredPhonemeIndex, 3);
    EXPECT_EQ(unmeasured.expectedOrthoIndex, 4);
    EXPECT_TRUE(unmeasured.stressNotMeasured());
    EXPECT_EQ(resolveStressDisplay(-1, kHelloIpa, u("en"), std::nullopt, kHello), unmeasured);

    const StressDisplay mismatch = resolveStressDisplay(1, kHelloIpa, u("en"), std::nullopt, kHello);
    EXPECT_EQ(mismatch, (StressDisplay{StressMeasurement::measuredMismatch, 3, 1, std::nullopt, 4, 1}));
    EXPECT_FALSE(mismatch.stressNotMeasured());
    EXPECT_EQ(resolveStressDisplay(4, kHelloIpa, u("en"), std::nullopt, kHello).measurement,
              StressMeasurement::measuredMatched);

    // A marker wins over the passed index and the computed positions.
    const StressMarker marker{0, kHello, kHelloIpa, 3, 1, 4, 1};
    EXPECT_EQ(resolveStressDisplay(4, kHelloIpa, u("en"), marker, kHello), mismatch);
    EXPECT_EQ(mismatch.forReferenceAudio(),
              (StressDisplay{StressMeasurement::measuredMismatch, 3, 3, std::nullopt, 4, 4}));
}

TEST(StressDisplayPolicy, IpaShaping) {
    EXPECT_EQ(ipaNucleusCount(u("a ɪ")), 2);
    EXPECT_EQ(ipaNucleusCount(u("aɪ")), 1);
    EXPECT_EQ(ipaNucleusCount(u("ˈaˈɪ")), 2);
    EXPECT_EQ(phrasePreviewStressForDisplay(u("həˈloʊ ˈskaɪ"), u("en"), u("hello sky")), u("həˈloʊ skaɪ"));
    EXPECT_EQ(phrasePreviewStressForDisplay(u("ˈkaɪ ˈoʊ"), u("en"),
                                            u("sky"
                                              " oh")),
              u("kaɪ oʊ"));
    EXPECT_EQ(phrasePreviewStressForDisplay(u("həˈloʊ"), u("en"), u("hello there")), u("həˈloʊ"));
    EXPECT_EQ(phrasePreviewStressForDisplay(u("ˈbɔ̃ʒuʁ"), u("fr"), u("bonjour")), u("bɔ̃ʒuʁ"));
    EXPECT_EQ(expectedIpaForStressDisplay(u("ˈk æ t"),
                                          StressDisplay{StressMeasurement::notMeasured, 1, {}, 1, 1, {}}),
              u("k ˈæ t"));
    EXPECT_EQ(expectedIpaForStressDisplay(u("ˈk æː t"), StressDisplay::suppressed()), u("k æː t"));
}

}  // namespace
}  // namespace tarvello::app
