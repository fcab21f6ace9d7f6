#pragma once
// Reduces a recognised or expected phone to the table symbol it stands for under a locale, so
// phones from the recogniser, eSpeak and the tables compare alike.

#include <QPair>
#include <QString>
#include <optional>

namespace tarvello::app {

// Deletes tie bars, quotes, "^", digits and tone letters, then hyphens at either end.
QString stripArtifacts(const QString& text);

// The table symbol a phone stands for under a locale: stress and artefacts removed,
// the locale's own whole-token rule, the "*" rule, and English r-colouring reduced to the vowel.
QString canonicalPhone(const QString& phone, const QString& locale, bool stripPalatal = false);

// (vowel part, "ɹ" or "ɚ") of an English r-coloured vowel; none for other locales or phones.
std::optional<QPair<QString, QString>> englishRhoticParts(const QString& phone, const QString& locale);

}  // namespace tarvello::app
