#include <gtest/gtest.h>

#include "engine/coaching/coaching_copy.hpp"
#include "l10n/localization.hpp"

namespace tarvello::app {
namespace {

TEST(CoachingCopy, PatternNamesByWholeSymbolThenByFamily) {
    const struct {
        const char* phone;
        const char* name;
    } cases[] = {
        {"ʃ", "Hissing sounds"},
        {"tʃ", "Hissing sounds"},  // one key, not t then ʃ
        {"ɥ", "The rounded \"w\" glide"},
        {"ɑ\u0303", "Nasal vowels"},
        {"ɑ", "A tricky sound"},  // without its tilde no nasal vowel
        {"æ", "The \"a\" in \"cat\""},
        {"ʁ", "The \"r\" sound"},
        {"g", "Final consonants"},
        {"ɡ", "A tricky sound"},  // the IPA letter is no key and in no family
        {"iː", "Vowel length"},   // a length mark finds nothing in the table: family fallback
        {"um", "Pace & filler"},
        {"ʒ", "Hissing sounds"},
        {"", "A tricky sound"},
    };
    const auto english = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    for (const auto& c : cases)
        EXPECT_EQ(CoachingCopy::patternName(*english, QString::fromUtf8(c.phone)), QString::fromUtf8(c.name))
            << c.phone;
}

// Phones share a pattern by its key, never by its name, so a language that gives two patterns
// one word still keeps them apart, and the name follows the interface language.
TEST(CoachingCopy, PhonesShareAPatternByKeyAndItsNameFollowsTheLanguage) {
    EXPECT_EQ(CoachingCopy::patternKey(QStringLiteral("s")), CoachingCopy::patternKey(QStringLiteral("dʒ")));
    EXPECT_NE(CoachingCopy::patternKey(QStringLiteral("θ")), CoachingCopy::patternKey(QStringLiteral("s")));
    EXPECT_NE(CoachingCopy::patternKey(QStringLiteral("g")), CoachingCopy::patternKey(QStringLiteral("ɡ")));
    const auto german = lookupAppLocalizations(AppLocale::fromTag(u"de"));
    EXPECT_EQ(CoachingCopy::patternName(*german, QStringLiteral("y")),
              QStringLiteral("Gerundete Vorderzungenvokale"));
    EXPECT_EQ(CoachingCopy::patternName(*german, QStringLiteral("ɡ")), QStringLiteral("Ein kniffliger Laut"));
}

}  // namespace
}  // namespace tarvello::app
