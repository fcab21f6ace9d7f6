#include <QSet>

#include <gtest/gtest.h>

#include <map>
#include <set>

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
    const QString en = QStringLiteral("en");
    auto names = [](const QList<IpaMarkNote>& notes) {
        QStringList out;
        for (const auto& note : notes) {
            out.append(note.name);
        }
        return out;
    };
    EXPECT_EQ(names(ipaMarkNotesIn({QStringLiteral("tʰa˥"), QStringLiteral("kʰ")}, en)),
              (QStringList{QStringLiteral("aspirated"), QStringLiteral("tone")}));
    EXPECT_EQ(names(ipaMarkNotesIn({QStringLiteral("e̞"), QStringLiteral("o̞")}, en)),
              QStringList{QStringLiteral("lowered")});
    const auto tie = ipaMarkNotesIn({QStringLiteral("t͡ʃ")}, en);
    ASSERT_EQ(tie.size(), 1);
    EXPECT_EQ(tie[0].name, QStringLiteral("one sound"));
    EXPECT_EQ(tie[0].mark, QStringLiteral("◌͡◌"));
    // Ring above and ring below share one note; the tone letters share one with the tone diacritics.
    EXPECT_EQ(ipaMarkNotesIn({QStringLiteral("n̊"), QStringLiteral("n̥")}, en).size(), 1);
    EXPECT_EQ(ipaMarkNotesIn({QStringLiteral("á"), QStringLiteral("˩")}, en).size(), 1);
    EXPECT_EQ(ipaMarkNotesIn({QStringLiteral("ʲ")}, en)[0].tip,
              QStringLiteral("Add a tiny \"y\" glide — not a second sound."));
    EXPECT_EQ(ipaMarkNotesIn({QStringLiteral("ʲ")}, QStringLiteral("ru-RU"))[0].name,
              QStringLiteral("мягкий · палатализованный"));
    EXPECT_TRUE(ipaMarkNotesIn({QStringLiteral("kʰ")}, QStringLiteral("sv")).isEmpty())
        << "no legend language";
}

// Every mark's name and tip, in every interface language, in that language's own words and
// script: only a name the language writes as English does may read the same, and no two marks
// share a name within one language.
TEST(IpaMarks, EveryNoteReadsInEveryInterfaceLanguage) {
    const std::set<std::pair<std::string, QString>> sameWord{
        {"de", "dental"}, {"es", "dental"}, {"fr", "dental"}, {"pt", "dental"}, {"fr", "long"}};
    const auto inScript = [](const QString& text, const std::string& language) {
        bool cyrillic = false, hangul = false, kana = false, han = false;
        for (char32_t c : text.toUcs4()) {
            const QChar::Script s = QChar::script(c);
            cyrillic |= s == QChar::Script_Cyrillic;
            hangul |= s == QChar::Script_Hangul;
            kana |= s == QChar::Script_Hiragana || s == QChar::Script_Katakana;
            han |= s == QChar::Script_Han;
        }
        if (language == "ru") return cyrillic && !hangul && !kana && !han;
        if (language == "ko") return hangul && !cyrillic;
        if (language == "ja") return (kana || han) && !hangul && !cyrillic;
        if (language == "zh") return han && !kana && !hangul && !cyrillic;
        return !cyrillic && !hangul && !kana && !han;
    };
    int codePoints = 0;
    std::map<std::string, QSet<QString>> namesOf;
    for (const IpaMarkRow& row : ipaMarkRows()) {
        codePoints += int(row.codePoints.size());
        const QString symbol = QString::fromUcs4(row.codePoints.data(), 1);
        const QList<IpaMarkNote> english = ipaMarkNotesIn({symbol}, QStringLiteral("en"));
        ASSERT_EQ(english.size(), 1) << row.mark;
        for (const char* language : kCardTextLanguages) {
            const std::string l(language);
            SCOPED_TRACE(l + " " + row.mark);
            const QList<IpaMarkNote> theirs = ipaMarkNotesIn({symbol}, QString::fromLatin1(language) + "-XX");
            ASSERT_EQ(theirs.size(), 1);
            const IpaMarkNote& note = theirs[0];
            EXPECT_EQ(note.mark, english[0].mark);
            EXPECT_FALSE(note.name.trimmed().isEmpty());
            EXPECT_FALSE(note.tip.trimmed().isEmpty());
            EXPECT_TRUE(inScript(note.name, l) && inScript(note.tip, l)) << note.name.toStdString();
            EXPECT_FALSE(namesOf[l].contains(note.name)) << note.name.toStdString();
            namesOf[l].insert(note.name);
            if (l == "en") continue;
            EXPECT_NE(note.tip, english[0].tip);
            EXPECT_EQ(note.name == english[0].name, sameWord.contains({l, english[0].name}))
                << note.name.toStdString();
        }
    }
    EXPECT_EQ(codePoints, 41);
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
