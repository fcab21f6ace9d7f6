#pragma once
// Which IPA letters are vowels, for syllable counts and stress placement.

#include <QString>

namespace tarvello::app {

// True for the IPA letters that count as syllable nuclei (length and combining marks are not).
bool isIpaVowelRune(char32_t codePoint);

// True when the first code point of `symbol` is a vowel letter; false for the empty text.
bool isIpaVowelSymbol(const QString& symbol);

}  // namespace tarvello::app
