#include "data/prosody/stress/stress_display.hpp"

#include "data/prosody/stress/orthographic_stress.hpp"
#include "data/prosody/stress/stress_detection.hpp"
#include "data/prosody/stress/stress_marks.hpp"
#include "util/ipa/ipa_vowels.hpp"

namespace tarvello::app {

namespace {
std::optional<int> unlessNegative(int index) {
    return index >= 0 ? std::optional(index) : std::nullopt;
}

QString withoutStressMarks(QString ipa) {
    return ipa.remove(QChar(kPrimaryStress)).remove(QChar(kSecondaryStress));
}
}  // namespace

bool StressDisplay::stressNotMeasured() const {
    return measurement == StressMeasurement::notMeasured && expectedOrthoIndex.has_value();
}

StressDisplay StressDisplay::forReferenceAudio() const {
    return {measurement,        expectedPhonemeIndex, expectedPhonemeIndex, unmeasuredPhonemeIndex,
            expectedOrthoIndex, expectedOrthoIndex};
}

int ipaNucleusCount(const QString& ipa) {
    int runs = 0;
    bool inRun = false;
    for (char32_t c : ipa.toUcs4()) {
        const bool vowel = isIpaVowelRune(c);
        runs += vowel && !inRun ? 1 : 0;
        inRun = vowel;
    }
    return runs;
}

StressDisplay resolveStressDisplay(std::optional<int> spokenOrthoIndex, const QString& expectedIpa,
                                   const QString& languageCode, const std::optional<StressMarker>& marker,
                                   const QString& word) {
    if (!languageHasLexicalStress(languageCode) || ipaNucleusCount(expectedIpa) <= 1) {
        return StressDisplay::suppressed();
    }
    const int expectedOrtho =
        marker ? marker->expectedStressOrthoIndex : orthographicStressIndex(expectedIpa, word);
    const int expectedPhoneme = marker
                                    ? marker->expectedPhonemeIndex
                                    : ipaPhonemeIndexForOrthographicStress(expectedIpa, expectedOrtho, word);
    if (expectedOrtho < 0) {
        return StressDisplay::suppressed();
    }
    const std::optional<int> spokenOrtho =
        marker ? std::optional(marker->actualStressOrthoIndex) : spokenOrthoIndex;
    if (spokenOrtho && *spokenOrtho >= 0) {
        const int spokenPhoneme = marker
                                      ? marker->actualPhonemeIndex
                                      : ipaPhonemeIndexForOrthographicStress(expectedIpa, *spokenOrtho, word);
        return {*spokenOrtho == expectedOrtho ? StressMeasurement::measuredMatched
                                              : StressMeasurement::measuredMismatch,
                unlessNegative(expectedPhoneme),
                unlessNegative(spokenPhoneme),
                std::nullopt,
                expectedOrtho,
                *spokenOrtho};
    }
    return {StressMeasurement::notMeasured,
            unlessNegative(expectedPhoneme),
            std::nullopt,
            unlessNegative(expectedPhoneme),
            expectedOrtho,
            std::nullopt};
}

QString phrasePreviewStressForDisplay(const QString& phraseIpa, const QString& languageCode,
                                      const QString& phraseText) {
    if (!languageHasLexicalStress(languageCode)) {
        return withoutStressMarks(phraseIpa);
    }
    const QStringList written = ipaTokens(phraseText);
    QStringList pieces = ipaTokens(phraseIpa);
    if (written.size() != pieces.size()) {
        return phraseIpa;
    }
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (vowelNucleusIndexes(written.at(i)).size() < 2) {
            pieces[i] = withoutStressMarks(pieces.at(i));
        }
    }
    return pieces.join(QLatin1Char(' '));
}

QString expectedIpaForStressDisplay(const QString& expectedIpa, const StressDisplay& display) {
    QStringList tokens = ipaTokens(expectedIpa);
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        tokens[i] = withoutStressMarks(tokens.at(i));
        if (display.expectedPhonemeIndex == i) {
            tokens[i].prepend(QChar(kPrimaryStress));
        }
    }
    return tokens.join(QLatin1Char(' '));
}

}  // namespace tarvello::app
