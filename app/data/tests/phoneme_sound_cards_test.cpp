#include <gtest/gtest.h>

#include "data/phoneme_sound_cards.hpp"
#include "data/tests/registry_fixture.hpp"

using namespace tarvello::app;

TEST(SoundCards, EnglishRColouredVowel) {
    const auto card = soundCardFor(QStringLiteral("ɑɹ"), QStringLiteral("es"), QStringLiteral("en-US"));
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
    const auto fr = soundCardFor(QStringLiteral("ˈʃ"), QStringLiteral("fr"), QStringLiteral("en-US"));
    ASSERT_TRUE(fr);
    EXPECT_EQ(fr->symbol, QStringLiteral("ʃ"));
    EXPECT_EQ(fr->transliteration, QStringLiteral("comme le «ch» de «chat» — long"));
    EXPECT_EQ(fr->firstLanguageNote,
              QStringLiteral("Ne l'omettez pas — présent dans la finale «-tion» anglaise."));
    EXPECT_EQ(fr->omissionNote, QStringLiteral("You skipped this sound entirely — finish the word!"));
    EXPECT_EQ(fr->minimalPairs.size(), 3);

    const auto de = soundCardFor(QStringLiteral("ˈʃ"), QStringLiteral("de"), QStringLiteral("en-US"));
    EXPECT_EQ(de->firstLanguage, QStringLiteral("en"));
    EXPECT_EQ(de->firstLanguageLabel, QStringLiteral("English (rough)"));
    EXPECT_EQ(de->firstLanguageNote, QStringLiteral("Don't drop the \"-tion\" — say \"shun\"."));
}

TEST(SoundCards, CanonicalisationPerLocale) {
    EXPECT_EQ(soundCardFor(QStringLiteral("tʲ"), QStringLiteral("ru"), QStringLiteral("ru-RU"))->symbol,
              QStringLiteral("t"));
    const QString scriptG(QChar(0x0261));
    EXPECT_EQ(soundCardFor(scriptG, QStringLiteral("en"), QStringLiteral("en-US"))->symbol,
              QStringLiteral("g"));
    EXPECT_EQ(soundCardFor(scriptG, QStringLiteral("en"), QStringLiteral("ko-KR"))->symbol,
              QStringLiteral("k"));
    const auto tone = soundCardFor(QStringLiteral("˥"), QStringLiteral("en"), QStringLiteral("zh-CN"));
    ASSERT_TRUE(tone);
    EXPECT_EQ(tone->symbol, QStringLiteral("˥"));
    EXPECT_EQ(tone->tip,
              QStringLiteral("Hold one high, flat pitch from start to end — like singing a note."));
    EXPECT_EQ(tone->transliteration, QStringLiteral("high and flat, like mā 妈 \"mother\""));
    EXPECT_EQ(soundCardFor(QStringLiteral("ɒ"), QStringLiteral("ru"), QStringLiteral("en-GB"))
                  ->substitutionNotes.size(),
              2);
    EXPECT_EQ(soundCardFor(QStringLiteral("ʘ"), QStringLiteral("en"), QStringLiteral("en-US")), std::nullopt);
}

TEST(SoundCards, RepresentativeIpa) {
    EXPECT_EQ(representativeIpaFor(QStringLiteral("ju")), QStringLiteral("j"));
    EXPECT_EQ(representativeIpaFor(QStringLiteral("ɜɹ")), QStringLiteral("ɝ"));
    EXPECT_EQ(representativeIpaFor(QStringLiteral(" ʃ ")), QStringLiteral("ʃ"));
    EXPECT_EQ(representativeIpaFor(QStringLiteral("ʘ")), std::nullopt);
    EXPECT_EQ(representativeIpaFor(QStringLiteral("  ")), std::nullopt);
}
