#pragma once
// The accents a learner can aim for per target language, each with its phoneme set and
// aliases.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "data/language_registry.hpp"

namespace tarvello::app {

// One accent of a target language.
struct TargetAccentProfile {
    QString id;
    QString languageCode;
    QString displayName;
    QStringList phonemes;  // ordered set of IPA symbols
    QStringList aliases;   // ordered set, lower-case
    bool operator==(const TargetAccentProfile&) const = default;
};

// The 38 accent rows, in table order; built once.
const QList<TargetAccentProfile>& targetAccentProfiles();

// The Mexican Spanish set: the Spanish table set without θ.
const QStringList& mexicanSpanishSymbols();

// Every public operation needs the loaded registry; the overloads taking a registry
// serve callers (and tests) that hold one.
QList<TargetAccentProfile> targetAccentProfilesForLanguage(const QString& languageCode);
QList<TargetAccentProfile> targetAccentProfilesForLanguage(const LanguageRegistry& registry,
                                                           const QString& languageCode);

std::optional<TargetAccentProfile> targetAccentProfileFor(const QString& languageCode,
                                                          const std::optional<QString>& accent);
std::optional<TargetAccentProfile> targetAccentProfileFor(const LanguageRegistry& registry,
                                                          const QString& languageCode,
                                                          const std::optional<QString>& accent);

// The registry's default accent of the language, else "standard".
QString defaultAccentForLanguage(const QString& languageCode);
QString defaultAccentForLanguage(const LanguageRegistry& registry, const QString& languageCode);

bool isAccentAvailableForLanguage(const QString& languageCode, const QString& accent);
bool isAccentAvailableForLanguage(const LanguageRegistry& registry, const QString& languageCode,
                                  const QString& accent);

}  // namespace tarvello::app
