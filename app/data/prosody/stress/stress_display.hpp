#pragma once
// How one word's stress is shown on review: not at all, expected only, or expected and
// spoken.

#include <QString>
#include <optional>

#include "data/prosody/records/stress_marker.hpp"

namespace tarvello::app {

enum class StressMeasurement { suppressed, notMeasured, measuredMatched, measuredMismatch };

// How one word's stress is shown: not at all, expected only, or expected and spoken.
struct StressDisplay {
    StressMeasurement measurement = StressMeasurement::suppressed;
    std::optional<int> expectedPhonemeIndex;
    std::optional<int> spokenPhonemeIndex;
    std::optional<int> unmeasuredPhonemeIndex;
    std::optional<int> expectedOrthoIndex;
    std::optional<int> spokenOrthoIndex;

    static StressDisplay suppressed() { return {}; }
    // The tooltip "Stress not measured" applies.
    bool stressNotMeasured() const;
    // The display of the synthesised reference: the expected stress on both sides.
    StressDisplay forReferenceAudio() const;
    bool operator==(const StressDisplay&) const = default;
};

StressDisplay resolveStressDisplay(std::optional<int> spokenOrthoIndex, const QString& expectedIpa,
                                   const QString& languageCode, const std::optional<StressMarker>& marker,
                                   const QString& word);

// The phrase's IPA with stress marks kept only on written words of two or more nuclei.
QString phrasePreviewStressForDisplay(const QString& phraseIpa, const QString& languageCode,
                                      const QString& phraseText);

// The word's IPA tokens with one primary mark before the expected stressed token.
QString expectedIpaForStressDisplay(const QString& expectedIpa, const StressDisplay& display);

// Runs of consecutive IPA vowel letters.
int ipaNucleusCount(const QString& ipa);

}  // namespace tarvello::app
