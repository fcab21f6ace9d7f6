/*
 * Checks the token filters that separate junk and function words from content words, the helpers
 * that count and clean IPA text, the stamp that ties a notation to its voice, and the contents of
 * the function word table. The filter and stamp tests share the LoadedRegistry fixture through an
 * alias, while the IPA and table tests use plain TEST. GoogleTest allows one fixture class per
 * suite name, so the two kinds need different suite names.
 */
#include <gtest/gtest.h>

#include "engine/scoring/tests/loaded_registry.hpp"

#include "data/prosody/pace/function_word_table.hpp"
#include "engine/scoring/ipa_text.hpp"
#include "engine/scoring/target_notation_stamp.hpp"
#include "engine/scoring/word_filter.hpp"

namespace tarvello::app {
namespace {

using WordFilters = LoadedRegistry;

// Punctuation around a token does not save it: a quoted "A." still holds one letter and is junk. A
// single Han character is kept, unlike a single Latin letter. Numerals count only in capitals, so
// MIX is junk and Mix is a word.
TEST_F(WordFilters, JunkTokens) {
    const struct {
        const char16_t* token;
        bool junk;
    } cases[] = {{u"", true},        {u"a", true},   {u"\u2014", true}, {u"42", true},
                 {u"IV", true},      {u"MIX", true}, {u"iv", false},    {u"Iv", false},
                 {u"\u4E2D", false}, {u"ok", false}, {u"\"A.\"", true}, {u"Mix", false}};
    for (const auto& c : cases)
        EXPECT_EQ(isJunkToken(QString::fromUtf16(c.token)), c.junk)
            << QString::fromUtf16(c.token).toStdString();
}

// The first part of the language tag picks the words, so fr-FR accepts "le", and case is ignored
// for "The". Without a language even "the" is refused.
TEST_F(WordFilters, FunctionWordsFollowTheLanguageFamily) {
    const std::optional<QString> en = QStringLiteral("en-US");
    EXPECT_TRUE(isFunctionWordToken(QStringLiteral("The"), en));
    EXPECT_FALSE(isFunctionWordToken(QStringLiteral("think"), en));
    EXPECT_FALSE(isFunctionWordToken(QStringLiteral("the"), std::nullopt));
    EXPECT_TRUE(isFunctionWordToken(QStringLiteral("le"), QStringLiteral("fr-FR")));
    // Elided forms: every piece junk or a function word, whatever the language.
    EXPECT_TRUE(isFunctionWordToken(QStringLiteral("l'a"), QStringLiteral("xx-YY")));
    // "l" passes as a single letter, but "homme" is neither junk nor a function word here, and one
    // failing piece rejects the token.
    EXPECT_FALSE(isFunctionWordToken(QStringLiteral("l'homme"), QStringLiteral("xx-YY")));
    EXPECT_TRUE(isFunctionWordToken(QStringLiteral("it\u2019s"), en));
}

TEST_F(WordFilters, ElisionsCountOnlyWhenEveryPieceIsAFunctionWordOrJunk) {
    const struct {
        const char* token;
        const char* language;
        bool function;
    } cases[] = {
        {"l'eau", "fr-FR", false},     // "eau" is a content word
        {"s'il", "fr-FR", true},       // a one-letter remnant and a pronoun
        {"d\u2019un", "fr-FR", true},  // curly apostrophe, one-letter remnant
        {"don't", "en-US", false},     // "don" and "t": "don" is no function word
        {"o'clock", "en-US", false},      {"'t'", "en-US", false},     // one piece only
        {"\u3068", "ja-JP", true},                                     // a particle written alone
        {"\u7684", "zh-CN", true},                                     // one Han function character
        {"\u4E2D\u6587", "zh-CN", false}, {"\u7684", "ja-JP", false},  // the rows belong to their own family
    };
    // The escapes in these narrow literals are read back as UTF-8, so they match only when the
    // compiler's execution character set is UTF-8.
    for (const auto& c : cases)
        EXPECT_EQ(isFunctionWordToken(QString::fromUtf8(c.token), QString::fromUtf8(c.language)), c.function)
            << c.token;
}

// Letters from the numeral alphabet are not enough, their order must be valid too. MCMXC reads
// 1000 + 900 + 90 = 1990 and is junk, while IIII, VX and DIM stay words.
TEST_F(WordFilters, RomanNumeralsNeedUpperCaseAndAValidNumeral) {
    const struct {
        const char* token;
        bool junk;
    } cases[] = {{"XII", true},  {"CD", true}, {"(IV).", true}, {"IIII", false}, {"VX", false},
                 {"Mix", false}, {"I", true},  {"DIM", false},  {"MCMXC", true}};
    for (const auto& c : cases) EXPECT_EQ(isJunkToken(QString::fromUtf8(c.token)), c.junk) << c.token;
}

// Stress marks, length marks and spaces add nothing to the count. A marker is a two-letter code
// with an optional region, so "(english)" and "(e)" are ordinary text.
TEST(IpaText, CountsPhonemesAndStripsLanguageMarkers) {
    EXPECT_EQ(countIpaPhonemes("ˈt͡ʃɛː"), 3);   // the tie bar is a diacritic, so t͡ʃ counts two
    EXPECT_EQ(countIpaPhonemes("bɔ̃ ʒuʁ"), 5);  // a nasal vowel is one
    EXPECT_EQ(countIpaPhonemes("  "), 0);
    EXPECT_EQ(stripIpaLanguageMarkers("(en) ˈhɛloʊ (fr-FR)"), "ˈhɛloʊ");
    EXPECT_EQ(stripIpaLanguageMarkers("(english) a"), "(english) a");
    EXPECT_EQ(stripIpaLanguageMarkers("  a \t b  "), "a b");
    EXPECT_EQ(stripIpaLanguageMarkers("   "), "");
    EXPECT_EQ(stripIpaLanguageMarkers("\u00A0ə\u2009ʊ "), "ə ʊ");  // white space beyond ASCII
    EXPECT_TRUE(isIpaLanguageMarker(" (PT_br) "));
    EXPECT_FALSE(isIpaLanguageMarker("(e)"));
}

TEST_F(WordFilters, NotationStampNamesTheVoiceAndTheNotationRevision) {
    EXPECT_EQ(targetNotationStamp("en-us"), "en-us|learner-notation.v2");
    const auto en = currentTargetNotationStamp(std::string("en-US"));
    // Stops the test before the next line would dereference an empty optional.
    ASSERT_TRUE(en.has_value());
    EXPECT_EQ(*en, "en-us|learner-notation.v2");
    EXPECT_EQ(currentTargetNotationStamp(std::string("  ")), std::nullopt);
    EXPECT_EQ(currentTargetNotationStamp(std::nullopt), std::nullopt);
    EXPECT_EQ(currentTargetNotationStamp(std::string("xx-QQ")), std::nullopt);
    EXPECT_EQ(targetNotationStampFromPhonemeDebug({{"espeak_voice", " fr-fr "}}),
              "fr-fr|learner-notation.v2");
    EXPECT_EQ(targetNotationStampFromPhonemeDebug({{"espeak_voice", " "}}), std::nullopt);
    // A JSON array has no voice key to read; it must give no stamp rather than throw.
    EXPECT_EQ(targetNotationStampFromPhonemeDebug(nlohmann::json::array({"en"})), std::nullopt);
}

// Adding or removing a word in the table means changing the size here as well.
TEST(FunctionWordTable, FamiliesInOrderAndFullWithLowerCaseComposedWords) {
    // Sizes in family order; a lost or doubled word shows as a smaller set.
    const std::pair<const char*, qsizetype> rows[] = {
        {"ar", 80},  {"cs", 114}, {"da", 91},  {"de", 106}, {"el", 113}, {"en", 103},
        {"es", 103}, {"et", 84},  {"fi", 90},  {"fr", 118}, {"hr", 113}, {"hu", 85},
        {"it", 155}, {"ja", 110}, {"ko", 112}, {"lt", 74},  {"lv", 109}, {"nb", 99},
        {"nl", 91},  {"pl", 137}, {"pt", 168}, {"ro", 130}, {"ru", 103}, {"sk", 131},
        {"sl", 119}, {"sv", 97},  {"tr", 121}, {"uk", 124}, {"zh", 122}};
    const auto& table = functionWordTable();
    // Must hold before the loop, which uses the table's index to read rows and would otherwise run
    // past its end.
    ASSERT_EQ(table.size(), static_cast<qsizetype>(std::size(rows)));
    for (qsizetype i = 0; i < table.size(); ++i) {
        const auto& [family, size] = rows[i];
        EXPECT_EQ(table[i].first, QString::fromLatin1(family));
        EXPECT_EQ(table[i].second.size(), size) << family;
        // Typed text arrives composed (NFC); a decomposed or upper-case entry would never match.
        for (const QString& w : table[i].second) {
            EXPECT_EQ(w, w.toLower()) << family << " " << w.toStdString();
            EXPECT_EQ(w, w.normalized(QString::NormalizationForm_C)) << family << " " << w.toStdString();
        }
    }
}

}  // namespace
}  // namespace tarvello::app
