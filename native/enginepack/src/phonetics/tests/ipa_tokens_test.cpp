#include "phonetics/ipa_tokens.hpp"

#include <gtest/gtest.h>

#include "phonetics/unicode_text.hpp"

namespace tarvello::engine {
namespace {

using Tokens = std::vector<std::string>;

TEST(StripCompareMarks, RemovesStressLengthAndHyphenOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"ˈhɛˌloʊː-ˑ", "hɛloʊ"},
        {"ˈ", ""},
        {"", ""},
        {"t͡ʃ", "t͡ʃ"},              // a tie bar belongs to its letter
        {"ɛ̃ː", "ɛ̃"},               // a nasal tilde stays, the length mark goes
        {"ˈ\u0303a", "ˈ\u0303a"},  // a stress mark carrying a combining mark is another character
        {"n̩", "n̩"},
        {"ɜ\u0303ʊ", "ɜ\u0303ʊ"},  // nothing to strip
        {"ɜ\xFF", "ɜ\uFFFD"},      // ill-formed bytes are replaced, with or without a mark
        {"ˈɜ\xFF", "ɜ\uFFFD"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(stripCompareMarks(input), expected) << input;
}

TEST(TokenizeIPA, SplitsAtEveryWhiteSpaceOnly) {
    EXPECT_EQ(tokenizeIPA(" t  ʃ\ta\n"), (Tokens{"t", "ʃ", "a"}));
    EXPECT_EQ(tokenizeIPA("tʃaː"), (Tokens{"tʃaː"}));
    EXPECT_EQ(tokenizeIPA("ˈa\u00A0b\u2003c\u3000d"), (Tokens{"ˈa", "b", "c", "d"}));
    EXPECT_EQ(tokenizeIPA("t͡ʃ ɹ̩"), (Tokens{"t͡ʃ", "ɹ̩"}));
    EXPECT_TRUE(tokenizeIPA("").empty());
    EXPECT_TRUE(tokenizeIPA("   \t\n").empty());
}

TEST(NormalizeWord, TakesTheFirstRunOfLettersAndApostrophes) {
    const std::pair<const char*, const char*> cases[] = {
        {"¡Hola!", "hola"}, {"Don’t,", "don’t"}, {"rock-n-roll", "rock"}, {"'tis", "'tis"},       {"42", ""},
        {"", ""},           {"ÉCOLE", "école"},  {"«Straße»", "straße"},  {"...well...", "well"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(normalizeWord(input), expected) << input;
}

// Composed text comes back as it is; decomposed text is composed; ill-formed
// bytes become replacement characters, as the full conversion makes them.
TEST(UnicodeNfc, ComposesAndReplacesIllFormedBytes) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"h ˈɛ l oʊ", "h ˈɛ l oʊ"},
        {"\u00E9t\u00E9", "\u00E9t\u00E9"},
        {"e\u0301te\u0301", "\u00E9t\u00E9"},
        {"ɛ\u0303ː", "ɛ\u0303ː"},
        {"\u212B", "\u00C5"},  // a singleton that normalises to another character
        {"a\xFF", "a\uFFFD"},
        {"e\xCC", "e\uFFFD"},                    // a sequence cut short
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(unicode::nfc(input), expected) << input;
}

TEST(UnicodeSplitWhiteSpace, SplitsAtEveryWhiteSpaceCharacter) {
    const std::pair<std::string, Tokens> cases[] = {
        {"", {}},
        {" \t\n ", {}},
        {"h ə  l\toʊ\n", {"h", "ə", "l", "oʊ"}},
        {"a\u00A0b\u2003c\u3000d", {"a", "b", "c", "d"}},  // no-break, em and ideographic spaces
        {"t\u0361\u0283 \u65E5\u672C", {"t\u0361\u0283", "\u65E5\u672C"}},
        {"\U0001F600 x", {"\U0001F600", "x"}},
        {"a\xFF b\xC3", {"a\uFFFD", "b\uFFFD"}},  // ill-formed bytes become replacement characters
        {"\xC0\xAF \xED\xA0\x80", {"\uFFFD\uFFFD", "\uFFFD\uFFFD\uFFFD"}},  // overlong, surrogate
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(unicode::splitWhiteSpace(input), expected) << input;
}

}  // namespace
}  // namespace tarvello::engine
