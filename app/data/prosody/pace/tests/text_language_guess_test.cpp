#include <gtest/gtest.h>

#include "data/language_registry.hpp"
#include "data/prosody/pace/text_language_guess.hpp"

namespace tarvello::app {
namespace {

class TextLanguageGuess : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { LanguageRegistry::ensureLoaded().waitForFinished(); }
};

TEST_F(TextLanguageGuess, SignalTokens) {
    EXPECT_EQ(pitchSignalTokens(QString::fromUtf8("Don’t stop: a b é 42x l'homme")),
              (QStringList{QStringLiteral("don"), QStringLiteral("stop"), QString::fromUtf8("é"),
                           QStringLiteral("homme")}));
}

struct GuessCase {
    const char* name;
    const char* text;
    std::optional<QString> family;
};

TEST_F(TextLanguageGuess, CountsDistinctFunctionWordsWithALead) {
    const QList<GuessCase> cases{
        {"seven tokens never", "the cat and the dog with them", std::nullopt},
        {"3 en and 1 fr", "the cat and dog sat with zorb quib le", QStringLiteral("en")},
        {"3 en and 2 fr", "the cat and dog sat with zorb le la", std::nullopt},
        {"2 en and 0", "the cat and dog sat zorb quib plim", std::nullopt},
        {"repeats count once", "the the the the and and and and", std::nullopt},
        {"french", "le chat est sur la table avec une souris", QStringLiteral("fr")},
    };
    for (const GuessCase& c : cases) {
        EXPECT_EQ(roughPitchLanguageFamily(QString::fromUtf8(c.text)), c.family) << c.name;
    }
}

TEST_F(TextLanguageGuess, PlainSentencesOfSmallerLanguagesAreNamed) {
    // Everyday sentences as a learner types them (composed letters, comma-below Romanian
    // letters, Greek accents), carried by question words, pronouns and verb forms rather
    // than the commonest articles and prepositions; each names its language by a clear lead.
    const std::pair<const char*, const char*> cases[] = {
        {"ar", "لماذا كانوا هناك قبل الظهر حتى بعد المغرب"},
        {"el", "Πότε ήταν εκείνη εδώ; Όταν ήμουν μικρός, πριν χωρίς αυτούς"},
        {"et", "Kuidas sa tead, kus ma olen? Sest keegi ütles mulle"},
        {"fi", "Miksi olet täällä ilman meitä, vaikka kaikki muut ovat jo kotona"},
        {"hr", "Zašto kod nas nitko nije gladan? Jer smo već jeli"},
        {"hu", "Miért vagyok itt nélküled, amikor mindenki otthon van?"},
        {"lt", "Kodėl mano draugas dar nėra čia, nes jau vėlu"},
        {"lv", "Kāpēc tu vēl esi šeit, ja mēs jau sen gaidām"},
        {"ro", "Dacă mergem acolo după masă, fără mine, când vin toți"},
        {"sk", "Prečo u nás nikto nie je hladný? Lebo sme už jedli"},
        {"sl", "Zakaj pri nas nihče ni lačen? Ker smo že jedli"},
    };
    for (const auto& [family, text] : cases) {
        EXPECT_EQ(roughPitchLanguageFamily(QString::fromUtf8(text)), QString::fromLatin1(family)) << family;
    }
}

TEST_F(TextLanguageGuess, CandidatesFollowThePracticeOptions) {
    const QStringList families = pitchLanguageCandidateFamilies();
    EXPECT_EQ(families.first(), QStringLiteral("en"));
    EXPECT_EQ(families.count(QStringLiteral("en")), 1);
    EXPECT_TRUE(families.contains(QStringLiteral("ja")));
}

TEST_F(TextLanguageGuess, LabelsAndCodes) {
    EXPECT_EQ(pitchLanguageLabelForFamily(QStringLiteral(" FR ")), QStringLiteral("French (France)"));
    EXPECT_EQ(pitchLanguageLabelForFamily(QStringLiteral("xq")), QStringLiteral("XQ"));
    EXPECT_EQ(pitchLanguageLabelForFamily(QStringLiteral("  ")), QStringLiteral("  "));
    EXPECT_EQ(pitchLanguageCodeForFamily(QStringLiteral("fr")), QStringLiteral("fr-FR"));
    EXPECT_FALSE(pitchLanguageCodeForFamily(QStringLiteral("xq")));
    EXPECT_FALSE(pitchLanguageCodeForFamily(QString()));
}

}  // namespace
}  // namespace tarvello::app
