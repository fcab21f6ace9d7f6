/*
 * Pins the two predicates that filter words, one for junk tokens and one for function words, with
 * the language registry loaded before the first test runs.
 */
#include <gtest/gtest.h>

#include "data/language_registry.hpp"
#include "engine/dao/word_filters.hpp"

namespace tarvello::app {
namespace {

class WordFilters : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { LanguageRegistry::ensureLoaded().waitForFinished(); }
};

// Roman numerals are junk only in full capitals, so MIX goes while Mix and iv stay. One Latin
// letter is junk, also inside quotes and a full stop, but one Chinese character is a word.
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
    // Without a language code, even a plain English article is not matched.
    EXPECT_FALSE(isFunctionWordToken(QStringLiteral("the"), std::nullopt));
    EXPECT_TRUE(isFunctionWordToken(QStringLiteral("le"), QStringLiteral("fr-FR")));
    // Elided forms: every piece junk or a function word, whatever the language.
    EXPECT_TRUE(isFunctionWordToken(QStringLiteral("l'a"), QStringLiteral("xx-YY")));
    // The piece l is junk, but homme is neither junk nor a function word for this code, so the
    // whole token stays.
    EXPECT_FALSE(isFunctionWordToken(QStringLiteral("l'homme"), QStringLiteral("xx-YY")));
    EXPECT_TRUE(isFunctionWordToken(QStringLiteral("it\u2019s"), en));
}

}  // namespace
}  // namespace tarvello::app
