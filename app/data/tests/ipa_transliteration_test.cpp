/*
 * Checks how IPA is respelled for readers of a given first language: splitting into tokens, a
 * label for each token, and a fallback where no label fits. Handwritten IPA covers the rules one
 * by one, and real eSpeak NG output then runs through the learner notation into the same function.
 */
#include <gtest/gtest.h>

#include "data/ipa_transliteration.hpp"
#include "util/ipa/ipa_display.hpp"
#include "util/ipa/tests/espeak_runner.hpp"

using namespace tarvello::app;

TEST(Transliteration, ExamplesPerFirstLanguage) {
    struct Case {
        const char* ipa;
        const char* l1;
        const char* locale;
        const char* out;
    };
    // The stress mark is dropped and length can show, so "ʃˈiːp" gives "и-и". A blank is a hard
    // border: "tʲ" gives "т·ь", but in "t ʲa" the second piece stands alone and becomes "?а".
    // Hyphens separate without leaving empty tokens.
    const Case cases[] = {
        {"ʃip", "ru", "en-US", "ш·и·п"},
        {"ʃˈiːp", "ru", "en-GB", "ш·и-и·п"},
        {"bɜːd", "es", "en-GB", "b·er·d"},
        {"kɑɹ", "ru", "en-US", "к·а·р(мяг.)"},
        {"k ɑɚ", "ru", "en-US", "к·а·р(мяг.)"},
        {"kɑɹ", "de", "en-US", "k·ah·r"},
        {"ɡʊd", "fr", "en-US", "g·ou·d"},
        {"həˈləʊ", "fr", "en-GB", "h(expiré)·e·l·ô"},
        {"t ʲa", "ru", "ru-RU", "т·?а"},
        {"tʲ", "ru", "ru-RU", "т·ь"},
        {"x q", "ru", "ar", "х·къ"},
        {"   ", "ru", "en-US", ""},
        {"5", "en", "zh-CN", ""},
        {"˥", "en", "zh-CN", ""},
        {"-a-b-", "en", "fr-FR", "ah·b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            transliterateIpa(QString::fromUtf8(c.ipa), QString::fromUtf8(c.l1), QString::fromUtf8(c.locale)),
            QString::fromUtf8(c.out))
            << c.ipa << " " << c.l1 << " " << c.locale;
    }
    // The fourth argument is the joiner; an empty one runs the labels together, where the default
    // puts a middle dot between them.
    EXPECT_EQ(
        transliterateIpa(QStringLiteral("ʃip"), QStringLiteral("ru"), QStringLiteral("en-US"), QString()),
        QStringLiteral("шип"));
}

TEST(Transliteration, TokenizerAndFallback) {
    const auto& labels = shortLabelsByFirstLanguage(QStringLiteral("en"));
    // The longest known symbol wins, so "aɪə" is one token and not three. With a blank in the text
    // the pieces are taken whole, which leaves "ʃa" undivided below.
    EXPECT_EQ(tokenizeIpaForTranslit(QStringLiteral("tʃaɪə"), labels),
              (QStringList{QStringLiteral("tʃ"), QStringLiteral("aɪə")}));
    EXPECT_EQ(tokenizeIpaForTranslit(QStringLiteral("t ʃa"), labels),
              (QStringList{QStringLiteral("t"), QStringLiteral("ʃa")}));
    EXPECT_TRUE(tokenizeIpaForTranslit(QStringLiteral(" \t"), labels).isEmpty());
    EXPECT_EQ(fallbackTranscriptToken(QStringLiteral("ʘ"), QStringLiteral("en")), QStringLiteral("ʘ"));
    // In Russian an unmapped letter becomes "?" while the known "a" is still converted; in English
    // the unknown symbol above is kept as it is. A lone length mark produces nothing.
    EXPECT_EQ(fallbackTranscriptToken(QStringLiteral("ɡa"), QStringLiteral("ru")), QStringLiteral("?а"));
    EXPECT_EQ(fallbackTranscriptToken(QStringLiteral("ː"), QStringLiteral("ru")), QString());
    EXPECT_EQ(fallbackTranscriptToken(QString(), QStringLiteral("ru")), QString());
}

// The word coach shows transliterations of learner-notation IPA built from eSpeak NG output.
TEST(Transliteration, OfRealEspeakForms) {
    struct Case {
        const char* voice;
        const char* word;
        const char* locale;
        const char* l1;
        const char* out;
    };
    // These results depend on the eSpeak NG voices, so changed pronunciations there can change
    // them. "car" has "а-а" here, against the single "а" for the handwritten "kɑɹ".
    const Case cases[] = {
        {"en-us", "ship", "en-US", "ru", "ш·и·п"},
        {"en-us", "car", "en-US", "ru", "к·а-а·р(мяг.)"},
        {"en-gb", "hello", "en-GB", "fr", "h(expiré)·e·l·ô"},
        {"en-us", "good", "en-US", "es", "g·u·d"},
        {"fr", "rouge", "fr-FR", "en", "r(guttural)·oo·zh"},
    };
    for (const auto& c : cases) {
        const QString locale = QString::fromUtf8(c.locale);
        // The same locale must go to both steps, since the notation and the labels are each chosen
        // by it.
        const QString learner = ipaForLearnerDisplay(
            testsupport::espeakIpa(QString::fromUtf8(c.voice), QString::fromUtf8(c.word)), locale);
        EXPECT_EQ(transliterateIpa(learner, QString::fromUtf8(c.l1), locale), QString::fromUtf8(c.out))
            << c.word;
    }
}
