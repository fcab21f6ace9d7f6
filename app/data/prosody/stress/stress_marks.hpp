#pragma once
// The IPA stress and length marks and the vowel positions they point at.

#include <QString>
#include <QStringList>

namespace tarvello::app {

inline constexpr char16_t kPrimaryStress = u'\u02C8';
inline constexpr char16_t kSecondaryStress = u'\u02CC';
inline constexpr char16_t kLengthMark = u'\u02D0';

struct StressedVowel {
    int index = -1;  // among the IPA's code points without ˈ ˌ ː
    bool operator==(const StressedVowel&) const = default;
};

// The text without ˈ, ˌ and ː.
QString stripStressAndLength(const QString& ipa);

// The vowel after the first primary mark, else after the first secondary mark.
StressedVowel findStressedVowelIndex(const QString& ipa);

// At least one code point is an IPA vowel letter.
bool containsIpaVowel(const QString& text);
// The first code point after stripping the marks is an IPA vowel letter.
bool isIpaVowel(const QString& text);

// The pieces of an IPA word between runs of white space.
QStringList ipaTokens(const QString& ipa);

}  // namespace tarvello::app
