#include <gtest/gtest.h>

#include "data/phoneme_card_texts.hpp"
#include "data/phoneme_definition.hpp"
#include "data/phoneme_sound_cards.hpp"
#include "data/tests/registry_fixture.hpp"

using namespace tarvello::app;

TEST(SoundCards, EnglishRColouredVowel) {
    const auto card = soundCardFor(QStringLiteral("ɑɹ"), QStringLiteral("es"), QStringLiteral("en-US"),
                                   QStringLiteral("en"));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->symbol, QStringLiteral("ɑɹ"));
    EXPECT_EQ(card->name, QStringLiteral("open back unrounded vowel + English r"));
    EXPECT_EQ(card->tip,
              QStringLiteral("Make the vowel, then move into English /ɹ/ without adding a new syllable."));
    EXPECT_EQ(card->transliteration, QStringLiteral("a + r"));
    EXPECT_EQ(card->firstLanguageLabel, QStringLiteral("Spanish"));
    EXPECT_TRUE(card->minimalPairs.isEmpty());
}

TEST(SoundCards, StressStrippedNotesAndFirstLanguageFallback) {
    const auto fr = soundCardFor(QStringLiteral("ˈʃ"), QStringLiteral("fr"), QStringLiteral("en-US"),
                                 QStringLiteral("en"));
    ASSERT_TRUE(fr);
    EXPECT_EQ(fr->symbol, QStringLiteral("ʃ"));
    EXPECT_EQ(fr->transliteration, QStringLiteral("comme le «ch» de «chat» — long"));
    EXPECT_EQ(fr->firstLanguageNote,
              QStringLiteral("Ne l'omettez pas — présent dans la finale «-tion» anglaise."));
    EXPECT_EQ(fr->omissionNote, QStringLiteral("You skipped this sound entirely — finish the word!"));
    EXPECT_EQ(fr->minimalPairs.size(), 3);

    const auto de = soundCardFor(QStringLiteral("ˈʃ"), QStringLiteral("de"), QStringLiteral("en-US"),
                                 QStringLiteral("en"));
    EXPECT_EQ(de->firstLanguage, QStringLiteral("en"));
    EXPECT_EQ(de->firstLanguageLabel, QStringLiteral("English (rough)"));
    EXPECT_EQ(de->firstLanguageNote, QStringLiteral("Don't drop the \"-tion\" — say \"shun\"."));
}

// A card's minimal pairs are words of the target language: English pairs never reach a learner
// of French.
TEST(SoundCards, MinimalPairsAreInTheTargetLanguage) {
    using Pairs = QList<QPair<QString, QString>>;
    const struct {
        const char* phone;
        const char* target;
        Pairs pairs;
    } cases[] = {
        {"l", "en-US", {{"light", "right"}, {"leaf", "reef"}, {"low", "row"}}},
        {"l", "fr-FR", {}},
        {"e", "fr-FR", {{"été", "était"}}},
        {"e", "es-MX", {{"pero", "perro"}}},
        {"e", "en-GB", {}},
        {"ʃ", "de-DE", {}},
    };
    for (const auto& c : cases) {
        const auto card = soundCardFor(QString::fromUtf8(c.phone), QStringLiteral("en"),
                                       QString::fromUtf8(c.target), QStringLiteral("en"));
        ASSERT_TRUE(card) << c.phone;
        EXPECT_EQ(card->minimalPairs, c.pairs) << c.phone << " in " << c.target;
    }
}

TEST(SoundCards, CanonicalisationPerLocale) {
    EXPECT_EQ(soundCardFor(QStringLiteral("tʲ"), QStringLiteral("ru"), QStringLiteral("ru-RU"),
                           QStringLiteral("en"))
                  ->symbol,
              QStringLiteral("t"));
    const QString scriptG(QChar(0x0261));
    EXPECT_EQ(
        soundCardFor(scriptG, QStringLiteral("en"), QStringLiteral("en-US"), QStringLiteral("en"))->symbol,
        QStringLiteral("g"));
    EXPECT_EQ(
        soundCardFor(scriptG, QStringLiteral("en"), QStringLiteral("ko-KR"), QStringLiteral("en"))->symbol,
        QStringLiteral("k"));
    const auto tone = soundCardFor(QStringLiteral("˥"), QStringLiteral("en"), QStringLiteral("zh-CN"),
                                   QStringLiteral("en"));
    ASSERT_TRUE(tone);
    EXPECT_EQ(tone->symbol, QStringLiteral("˥"));
    EXPECT_EQ(tone->tip,
              QStringLiteral("Hold one high, flat pitch from start to end — like singing a note."));
    EXPECT_EQ(tone->transliteration, QStringLiteral("high and flat, like mā 妈 \"mother\""));
    EXPECT_EQ(
        soundCardFor(QStringLiteral("ɒ"), QStringLiteral("ru"), QStringLiteral("en-GB"), QStringLiteral("en"))
            ->substitutionNotes.size(),
        2);
    EXPECT_EQ(soundCardFor(QStringLiteral("ʘ"), QStringLiteral("en"), QStringLiteral("en-US"),
                           QStringLiteral("en")),
              std::nullopt);
}

// The card's tip and its notes on a missed or replaced sound are read in the interface language:
// every text the English card has, each of the other twelve has in its own words.
TEST(SoundCards, EveryInterfaceLanguageHasTheCardsTipsAndNotes) {
    QStringList symbols{QString::fromUtf8(kRhoticCardTipSymbol)};
    for (const PhonemeDef& row : phonemeDefinitions()) symbols << row.symbol;
    int tips = 0, omissions = 0, substitutions = 0;
    for (const QString& symbol : symbols) {
        const auto tip = soundCardTip(symbol, QStringLiteral("en"));
        const auto omission = soundCardOmissionNote(symbol, QStringLiteral("en"));
        const auto replaced = soundCardSubstitutionNotes(symbol, QStringLiteral("en"));
        tips += tip.has_value();
        omissions += omission.has_value();
        substitutions += int(replaced.size());
        for (const char* locale :
             {"de-DE", "es", "fr", "it", "ja", "ko", "lt", "nl", "pt-BR", "ru", "tr", "zh"}) {
            SCOPED_TRACE(std::string(locale) + " " + symbol.toStdString());
            const QString l = QString::fromLatin1(locale);
            const auto theirs = soundCardTip(symbol, l);
            EXPECT_EQ(theirs.has_value(), tip.has_value());
            if (tip && theirs) EXPECT_NE(*theirs, *tip);
            const auto theirOmission = soundCardOmissionNote(symbol, l);
            EXPECT_EQ(theirOmission.has_value(), omission.has_value());
            if (omission && theirOmission) EXPECT_NE(*theirOmission, *omission);
            const auto theirReplaced = soundCardSubstitutionNotes(symbol, l);
            ASSERT_EQ(theirReplaced.size(), replaced.size());
            for (qsizetype i = 0; i < replaced.size(); ++i) {
                EXPECT_EQ(theirReplaced[i].first, replaced[i].first);
                EXPECT_NE(theirReplaced[i].second, replaced[i].second);
            }
        }
    }
    EXPECT_EQ(std::tuple(tips, omissions, substitutions), std::tuple(18, 2, 5));
    EXPECT_EQ(soundCardTip(QStringLiteral("s"), QStringLiteral("sv")), std::nullopt) << "no card language";
}

// A German reader's card for a French speaker: German tip and notes, the French first-language note.
TEST(SoundCards, TheCardsTextsFollowTheReaderNotTheFirstLanguage) {
    const auto card = soundCardFor(QStringLiteral("ʃ"), QStringLiteral("fr"), QStringLiteral("en-US"),
                                   QStringLiteral("de"));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->tip, QStringLiteral("Zunge gewölbt, Lippen leicht gerundet — ein langes „sch“."));
    EXPECT_EQ(card->omissionNote,
              QStringLiteral("Du hast diesen Laut ganz ausgelassen — sprich das Wort zu Ende!"));
    EXPECT_EQ(card->firstLanguageNote,
              QStringLiteral("Ne l'omettez pas — présent dans la finale «-tion» anglaise."));
    const auto vowel = soundCardFor(QStringLiteral("ɒ"), QStringLiteral("ru"), QStringLiteral("en-GB"),
                                    QStringLiteral("ja"));
    ASSERT_EQ(vowel->substitutionNotes.size(), 2);
    EXPECT_EQ(vowel->substitutionNotes[0].first, QStringLiteral("ɔː"));
    EXPECT_TRUE(vowel->substitutionNotes[0].second.startsWith(QStringLiteral("長く伸ばしたため")));
}

TEST(SoundCards, RepresentativeIpa) {
    EXPECT_EQ(representativeIpaFor(QStringLiteral("ju")), QStringLiteral("j"));
    EXPECT_EQ(representativeIpaFor(QStringLiteral("ɜɹ")), QStringLiteral("ɝ"));
    EXPECT_EQ(representativeIpaFor(QStringLiteral(" ʃ ")), QStringLiteral("ʃ"));
    EXPECT_EQ(representativeIpaFor(QStringLiteral("ʘ")), std::nullopt);
    EXPECT_EQ(representativeIpaFor(QStringLiteral("  ")), std::nullopt);
}
