#include <gtest/gtest.h>

#include "data/app_languages.hpp"
#include "services/settings/language_pair.hpp"

using namespace tarvello::app;

TEST(LanguagePair, SameLanguage) {
    struct Case {
        QString a, b;
        bool same;
    };
    const Case cases[] = {
        {"pt-BR", "pt_PT", true}, {"zh", "zh-Hant", true}, {"FR", " fr-CA ", true}, {"en", "en-US", true},
        {"", "", false},          {"  ", "en", false},     {"de", "da", false},     {"fr", "fy", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isSameLanguage(c.a, c.b), c.same) << c.a.toStdString() << " / " << c.b.toStdString();
    EXPECT_EQ(primaryLanguageSubtag(QStringLiteral(" fr_CA ")), "fr");
    EXPECT_EQ(primaryLanguageSubtag(std::nullopt), "");
}

TEST(LanguagePair, Selections) {
    const LanguagePair enFr{"en", "fr-FR"};
    const std::optional<QString> english = defaultLocaleForLanguage("en");
    ASSERT_TRUE(english.has_value()) << "the registry offers an English practice language";
    EXPECT_EQ(primaryLanguageSubtag(*english), "en");

    struct Case {
        const char* name;
        LanguagePair result, expected;
    };
    const Case cases[] = {
        {"sanitize de/de-DE", sanitizeLanguagePair({"de", "de-DE"}), {}},
        {"sanitize en/en", sanitizeLanguagePair({"en", "en"}), {}},
        {"sanitize keeps a valid pair", sanitizeLanguagePair({"de", "fr-FR"}), {"de", "fr-FR"}},
        {"L2 of another language", resolveL2Selection(enFr, "fr-CA"), {"en", "fr-CA"}},
        {"L2 = own language swaps to the old L2's subtag",
         resolveL2Selection(enFr, "en-US"),
         {"fr", "en-US"}},
        {"swap that stays the same language", resolveL2Selection({"en", "en-GB"}, "en-US"), {}},
        {"blank L2 passes", resolveL2Selection(enFr, ""), {"en", ""}},
        {"L1 of another language", resolveL1Selection(enFr, "de"), {"de", "fr-FR"}},
        {"L1 = target moves L2 to the old L1's practice locale",
         resolveL1Selection(enFr, "fr"),
         {"fr", *english}},
        {"no practice locale for the old L1", resolveL1Selection({"xx", "fr-FR"}, "fr"), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result.l1, c.expected.l1) << c.name;
        EXPECT_EQ(c.result.l2, c.expected.l2) << c.name;
    }
    EXPECT_FALSE(defaultLocaleForLanguage("  ").has_value());
}
