#include <gtest/gtest.h>

#include "engine/scoring/tests/loaded_registry.hpp"

#include "data/prosody/pace/function_word_table.hpp"
#include "engine/scoring/ipa_text.hpp"
#include "engine/scoring/target_notation_stamp.hpp"
#include "engine/scoring/word_filter.hpp"

namespace tarvello::app {
namespace {

using WordFilters = LoadedRegistry;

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

TEST_F(WordFilters, FunctionWordsFollowTheLanguageFamily) {
    const std::optional<QString> en = QStringLiteral("en-US");
    EXPECT_TRUE(isFunctionWordToken(QStringLiteral("The"), en));
    EXPECT_FALSE(isFunctionWordToken(QStringLiteral("think"), en));
    EXPECT_FALSE(isFunctionWordToken(QStringLiteral("the"), std::nullopt));
    EXPECT_TRUE(isFunctionWordToken(QStringLiteral("le"), QStringLiteral("fr-FR")));
    // Elided forms: every piece junk or a function word, whatever the language.
    EXPECT_TRUE(isFunctionWordToken(QStringLiteral("l'a"), QStringLiteral("xx-YY")));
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
    for (const auto& c : cases)
        EXPECT_EQ(isFunctionWordToken(QString::fromUtf8(c.token), QString::fromUtf8(c.language)), c.function)
            << c.token;
}

TEST_F(WordFilters, RomanNumeralsNeedUpperCaseAndAValidNumeral) {
    const struct {
        const char* token;
        bool junk;
    } cases[] = {{"XII", true},  {"CD", true}, {"(IV).", true}, {"IIII", false}, {"VX", false},
                 {"Mix", false}, {"I", true},  {"DIM", false},  {"MCMXC", true}};
    for (const auto& c : cases) EXPECT_EQ(isJunkToken(QString::fromUtf8(c.token)), c.junk) << c.token;
}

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
    ASSERT_TRUE(en.has_value());
    EXPECT_EQ(*en, "en-us|learner-notation.v2");
    EXPECT_EQ(currentTargetNotationStamp(std::string("  ")), std::nullopt);
    EXPECT_EQ(currentTargetNotationStamp(std::nullopt), std::nullopt);
    EXPECT_EQ(currentTargetNotationStamp(std::string("xx-QQ")), std::nullopt);
    EXPECT_EQ(targetNotationStampFromPhonemeDebug({{"espeak_voice", " fr-fr "}}),
              "fr-fr|learner-notation.v2");
    EXPECT_EQ(targetNotationStampFromPhonemeDebug({{"espeak_voice", " "}}), std::nullopt);
    EXPECT_EQ(targetNotationStampFromPhonemeDebug(nlohmann::json::array({"en"})), std::nullopt);
}

TEST(FunctionWordTable, FamiliesInOrderWithLowerCaseWords) {
    const QStringList families{"ar", "cs", "da", "de", "el", "en", "es", "et", "fi", "fr",
                               "hr", "hu", "it", "ja", "ko", "lt", "lv", "nb", "nl", "pl",
                               "pt", "ro", "ru", "sk", "sl", "sv", "tr", "uk", "zh"};
    const auto& table = functionWordTable();
    ASSERT_EQ(table.size(), families.size());
    for (qsizetype i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].first, families[i]);
        EXPECT_FALSE(table[i].second.isEmpty()) << families[i].toStdString();
        for (const QString& w : table[i].second) EXPECT_EQ(w, w.toLower()) << w.toStdString();
    }
    // Full rows: a lost or doubled word shows as a smaller set.
    const std::pair<const char*, qsizetype> full[] = {
        {"cs", 114}, {"da", 91},  {"de", 106}, {"en", 103}, {"es", 103}, {"fr", 118},
        {"it", 155}, {"ja", 110}, {"ko", 112}, {"nb", 99},  {"nl", 91},  {"pl", 137},
        {"pt", 168}, {"ru", 103}, {"sv", 97},  {"tr", 121}, {"uk", 124}, {"zh", 122}};
    for (const auto& [family, size] : full)
        EXPECT_EQ(functionWordsFor(QString::fromLatin1(family))->size(), size) << family;
}

}  // namespace
}  // namespace tarvello::app
