#include <gtest/gtest.h>

#include "data/ipa_marks.hpp"
#include "data/ipa_validation.hpp"
#include "data/phoneme_inventory.hpp"
#include "data/tests/registry_fixture.hpp"

using namespace tarvello::app;

TEST(PhonemeSymbols, SlashesAndLabels) {
    EXPECT_EQ(normalizePhonemeSymbol(QStringLiteral("/ʃ/")), QStringLiteral("ʃ"));
    EXPECT_EQ(normalizePhonemeSymbol(QStringLiteral("  / ʃ /  ")), QStringLiteral("ʃ"));
    EXPECT_EQ(normalizePhonemeSymbol(QStringLiteral("//ʃ//")), QStringLiteral("ʃ"));
    EXPECT_EQ(normalizePhonemeSymbol(QStringLiteral("//")), QStringLiteral("//"));
    EXPECT_EQ(normalizePhonemeSymbol(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(normalizePhonemeSymbol(QStringLiteral("/ /")), QString());
    EXPECT_EQ(normalizePhonemeSymbol(QStringLiteral("/iː/")), QStringLiteral("iː"));
    EXPECT_EQ(normalizePhonemeSymbol(QStringLiteral("/ˈa/")), QStringLiteral("ˈa"));
    EXPECT_EQ(phonemeDisplayLabel(QString()), QStringLiteral("//"));
    EXPECT_EQ(phonemeDisplayLabel(QStringLiteral("/ʃ/")), QStringLiteral("/ʃ/"));
    EXPECT_EQ(phonemeHitDisplayLabel(QStringLiteral("ʃ"), 3), QStringLiteral("/ʃ/×3"));
}

TEST(IpaMarks, NotesOncePerShownMark) {
    auto names = [](const QList<IpaMarkNote>& notes) {
        QStringList out;
        for (const auto& note : notes) {
            out.append(note.name);
        }
        return out;
    };
    EXPECT_EQ(ipaMarkRows().size(), 41);
    EXPECT_EQ(names(ipaMarkNotesIn({QStringLiteral("tʰa˥"), QStringLiteral("kʰ")})),
              (QStringList{QStringLiteral("aspirated"), QStringLiteral("tone")}));
    EXPECT_EQ(names(ipaMarkNotesIn({QStringLiteral("e̞"), QStringLiteral("o̞")})),
              QStringList{QStringLiteral("lowered")});
    const auto tie = ipaMarkNotesIn({QStringLiteral("t͡ʃ")});
    ASSERT_EQ(tie.size(), 1);
    EXPECT_EQ(tie[0].name, QStringLiteral("one sound"));
    EXPECT_EQ(tie[0].mark, QStringLiteral("◌͡◌"));
    // Ring above and ring below share one note; the tone letters share one with the tone diacritics.
    EXPECT_EQ(ipaMarkNotesIn({QStringLiteral("n̊"), QStringLiteral("n̥")}).size(), 1);
    EXPECT_EQ(ipaMarkNotesIn({QStringLiteral("á"), QStringLiteral("˩")}).size(), 1);
    EXPECT_EQ(ipaMarkNotesIn({QStringLiteral("ʲ")})[0].tip,
              QStringLiteral("Add a tiny \"y\" glide — not a second sound."));
}

class IpaTextValidation : public testsupport::RegistryTest {};

TEST_F(IpaTextValidation, InventoryLettersPunctuationAndCase) {
    const QString us = QStringLiteral("en-US");
    EXPECT_TRUE(isIpaTextForLanguage(QStringLiteral("ʃɪp"), us));
    EXPECT_FALSE(isIpaTextForLanguage(QStringLiteral("ʃɪ\tp"), us));
    EXPECT_TRUE(isIpaTextForLanguage(QStringLiteral("SHIP"), us));
    EXPECT_FALSE(isIpaTextForLanguage(QStringLiteral("Q"), us));
    EXPECT_FALSE(isIpaTextForLanguage(QStringLiteral("   "), us));
    EXPECT_TRUE(isIpaTextForLanguage(QStringLiteral("/ˈwɔː.tɚ/"), us));
    EXPECT_FALSE(isIpaTextForLanguage(QStringLiteral("ɕi"), us));
    EXPECT_TRUE(isIpaTextForLanguage(QStringLiteral("ɕi"), QStringLiteral("ja-JP")));
    EXPECT_THROW(isIpaTextForLanguage(QStringLiteral("a"), QStringLiteral("xx")),
                 PhonemeInventoryFormatError);
}
