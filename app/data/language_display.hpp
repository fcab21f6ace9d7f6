#pragma once
// How a language code is shown: family, two-letter label, localised name with region, flag.
// Works without a loaded registry.

#include <QString>
#include <optional>

#include "data/text_keys.hpp"

namespace tarvello::app {

// These work without a loaded registry: they fall back to the tag's own segments.

// The family of a code for display ("" for a blank code).
QString languageFamilyForDisplay(const QString& code);

// Two-letter label: Cyrillic under a Russian catalogue, else the family upper-cased.
QString localizedLanguageShortLabel(const InterfaceTexts& texts, const QString& code);

// "English (UK)", "Español (ES)", "Deutsch"…: localised name plus the region label.
QString localizedPracticeLanguageDisplayName(const InterfaceTexts& texts, const QString& code);
// The language's localised name alone, without its region: "English", "Französisch"; a
// language the catalogue has no name for by ICU's display names ("체코어", "Tchèque").
QString localizedLanguageName(const InterfaceTexts& texts, const QString& code);

// A language, with its region where the tag names one, as the locale `localeName` writes it
// (ICU's display names): "fr-FR" is "French (France)" in English, "Französisch (Frankreich)"
// in German; "de" is "Deutsch" in German. `standalone` capitalises it as a label or a menu item
// begins ("Tchèque" where a sentence writes "tchèque").
QString languageDisplayName(const QString& localeName, const QString& languageTag, bool standalone = false);

// The flag country of a code, lower case ("gb", "mx", "us"), or none.
std::optional<QString> flagRegion(const QString& code);

// The bracketed region of a display name ("UK", "US", ...), or none.
std::optional<QString> regionLabel(const QString& code);

}  // namespace tarvello::app
