#pragma once
// The families of pronunciation trouble (dental fricatives, sibilants, vowel length, ...)
// that errors are grouped by, with their coaching texts.

#include <QString>
#include <QStringList>
#include <optional>
#include <string>

namespace tarvello::app {

// Families of English pronunciation trouble that errors are grouped by.
enum class PhonemeFamily {
    dentalFricatives,
    sibilants,
    rRhoticVowels,
    vowelLength,
    finalConsonants,
    paceFiller,
    other
};

// The wire name of a family ("dentalFricatives", ...).
QString phonemeFamilyName(PhonemeFamily family);
// "PhonemeFamily." and the family's name, as records write it in their debug texts.
std::string debugText(PhonemeFamily family);

// Richer coaching for a focus sound.
struct PhonemeFamilyInfo {
    QString familyId;
    QString title;
    QString howTo;
    QStringList notSubstitutes;
    QString avoid;
    QString feel;
    bool operator==(const PhonemeFamilyInfo&) const = default;
};

struct PhonemeFamilies {
    static PhonemeFamily familyFor(const QString& symbol);
    // First one- or two-code-unit piece of the text that is a family key.
    static std::optional<QString> firstKnownPhoneme(const QString& ipa);
    static std::optional<QString> hintFor(const QString& symbol);
};

// The focus-sound coaching of a symbol; a general record carrying `genericHint` otherwise.
PhonemeFamilyInfo familyForPhoneme(const QString& symbol, const QString& genericHint);

}  // namespace tarvello::app
