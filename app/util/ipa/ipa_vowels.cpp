#include "util/ipa/ipa_vowels.hpp"

#include <QList>
#include <algorithm>
#include <array>

namespace tarvello::app {

namespace {
constexpr std::array<char32_t, 30> kVowelLetters{
    0x0061, 0x0065, 0x0069, 0x006F, 0x0075, 0x0079, 0x00E6, 0x0251, 0x0252, 0x025B,
    0x0259, 0x025A, 0x025C, 0x025D, 0x025E, 0x0250, 0x028A, 0x026A, 0x028C, 0x0254,
    0x0264, 0x026F, 0x0153, 0x00F8, 0x00F6, 0x0275, 0x028F, 0x0268, 0x1D7B, 0x0289};
}

bool isIpaVowelRune(char32_t codePoint) {
    return std::find(kVowelLetters.begin(), kVowelLetters.end(), codePoint) != kVowelLetters.end();
}

bool isIpaVowelSymbol(const QString& symbol) {
    if (symbol.isEmpty()) {
        return false;
    }
    return isIpaVowelRune(symbol.toUcs4().first());
}

}  // namespace tarvello::app
