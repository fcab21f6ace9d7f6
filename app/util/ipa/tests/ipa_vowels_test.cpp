#include <gtest/gtest.h>

#include "util/ipa/ipa_vowels.hpp"

using namespace tarvello::app;

TEST(IpaVowels, FirstCodePointDecides) {
    EXPECT_TRUE(isIpaVowelSymbol(QStringLiteral("ʏ")));
    EXPECT_FALSE(isIpaVowelSymbol(QStringLiteral("ʎ")));
    EXPECT_TRUE(isIpaVowelSymbol(QStringLiteral("ᵻ")));
    EXPECT_FALSE(isIpaVowelSymbol(QString()));
    EXPECT_FALSE(isIpaVowelSymbol(QStringLiteral("ːa")));
    EXPECT_TRUE(isIpaVowelSymbol(QStringLiteral("aɪ")));
    EXPECT_FALSE(isIpaVowelRune(0x0303));
}
