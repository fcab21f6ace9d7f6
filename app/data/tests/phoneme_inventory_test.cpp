#include <gtest/gtest.h>

#include <QMap>

#include "data/phoneme_contrast.hpp"
#include "data/phoneme_definition.hpp"
#include "data/phoneme_inventory.hpp"
#include "data/tests/registry_fixture.hpp"

using namespace tarvello::app;

namespace {
QStringList symbolsOf(const PhonemeInventory& inventory) {
    QStringList symbols;
    for (const auto& entry : inventory.entries) {
        symbols.append(entry.symbol);
    }
    return symbols;
}
}  // namespace

TEST(PhonemeTable, RowsFamiliesAndEncoding) {
    const auto& rows = phonemeDefinitions();
    ASSERT_EQ(rows.size(), 179);
    EXPECT_EQ(rows[5].symbol, QStringLiteral("g"));
    EXPECT_EQ(rows[5].symbol.at(0).unicode(), 0x67);
    EXPECT_EQ(rows[139].symbol.at(0).unicode(), 0x03C7);  // Greek chi
    EXPECT_EQ(rows[125].symbol, QString::fromUcs4(U"\x0250\x0303\x028A\x0303"));
    EXPECT_EQ(rows[2].languages.size(), 29);

    QMap<QString, int> families;
    int charted = 0;
    for (const auto& row : rows) {
        ++families[familyKeyForPhoneme(row)];
        charted += row.chartPosition ? 1 : 0;
    }
    EXPECT_EQ(charted, 50);
    const QMap<QString, int> expected{
        {QStringLiteral("plosives"), 22},      {QStringLiteral("affricates"), 13},
        {QStringLiteral("fricatives"), 29},    {QStringLiteral("nasals"), 8},
        {QStringLiteral("trills"), 3},         {QStringLiteral("laterals"), 5},
        {QStringLiteral("approximants"), 7},   {QStringLiteral("vowels"), 31},
        {QStringLiteral("roundedVowels"), 17}, {QStringLiteral("rhoticVowels"), 2},
        {QStringLiteral("diphthongs"), 27},    {QStringLiteral("tones"), 5},
        {QStringLiteral("other"), 10}};
    EXPECT_EQ(families, expected);
    EXPECT_EQ(voicingForPhoneme(rows[27]), QStringLiteral("n/a"));          // m
    EXPECT_EQ(voicingForPhoneme(rows[28]), QStringLiteral("voiced"));       // n
    EXPECT_EQ(sectionForPhoneme(rows[169]), QStringLiteral("Fricatives"));  // r̝
}

class Inventories : public testsupport::RegistryTest {};

TEST_F(Inventories, SizesPerLanguage) {
    const QList<QPair<const char*, int>> sizes{{"fr-FR", 36}, {"ru-RU", 30}, {"es-ES", 31}, {"es-MX", 30},
                                               {"lt-LT", 40}, {"nl-NL", 41}, {"it-IT", 30}, {"tr-TR", 33},
                                               {"ja-JP", 34}, {"ko-KR", 32}, {"pl-PL", 37}, {"cs-CZ", 42},
                                               {"nb-NO", 45}, {"uk-UA", 30}, {"de-DE", 45}, {"de-AT", 46},
                                               {"pt-PT", 43}, {"pt-BR", 45}, {"zh-CN", 47}, {"zh-HK", 32}};
    for (const auto& [language, size] : sizes) {
        EXPECT_EQ(canonicalPhonemeInventoryFor(QString::fromLatin1(language)).entries.size(), size)
            << language;
    }
    // English narrows to the accent's set in table order.
    const auto ga = canonicalPhonemeInventoryFor(QStringLiteral("en-US"), QStringLiteral("ga"));
    EXPECT_EQ(ga.entries.size(), 42);
    EXPECT_EQ(ga.languageCode, QStringLiteral("en-US"));
    const auto rp = canonicalPhonemeInventoryFor(QStringLiteral("en_gb"));
    EXPECT_EQ(rp.entries.size(), 50);
    EXPECT_EQ(rp.displayName, QStringLiteral("English (United Kingdom)"));
}

TEST_F(Inventories, FrenchOrderAndSections) {
    const auto fr = canonicalPhonemeInventoryFor(QStringLiteral("fr-FR"));
    const QStringList symbols = symbolsOf(fr);
    EXPECT_EQ(symbols.mid(0, 8), QString::fromUtf8("p b t d k g f v").split(QLatin1Char(' ')));
    EXPECT_EQ(symbols.mid(32), QString::fromUtf8("ɛ̃ ɑ̃ ɔ̃ œ̃").split(QLatin1Char(' ')));
    for (const char* s : {"ɛ̃", "ɑ̃", "ɔ̃", "œ̃", "i", "e", "a"}) {
        EXPECT_EQ(fr.entryFor(QString::fromUtf8(s))->section, QStringLiteral("Vowels")) << s;
    }
    for (const char* s : {"y", "ø", "o", "u"}) {
        EXPECT_EQ(fr.entryFor(QString::fromUtf8(s))->section, QStringLiteral("Rounded vowels")) << s;
    }
    EXPECT_EQ(fr.entryFor(QStringLiteral("p"))->drillTarget, QStringLiteral("p"));

    const auto groups = canonicalPhonemeInventoryFor(QStringLiteral("ru-RU")).groupedBySection();
    ASSERT_GE(groups.size(), 4u);
    EXPECT_EQ(groups[0].first, QStringLiteral("Plosives"));
    EXPECT_EQ(groups[1].first, QStringLiteral("Affricates"));
    EXPECT_EQ(groups[2].first, QStringLiteral("Fricatives"));
    EXPECT_EQ(groups[3].first, QStringLiteral("Nasals"));
}

TEST_F(Inventories, UnknownLanguageQuotesTheCodeAsPassed) {
    try {
        canonicalPhonemeInventoryFor(QStringLiteral(" xx_YY"));
        FAIL();
    } catch (const PhonemeInventoryFormatError& error) {
        EXPECT_EQ(std::string(error.what())
                      .rfind("Unsupported inventory language \" xx_YY\". Supported: en-US, en-GB,", 0),
                  0u);
    }
    EXPECT_THROW(PhonemeInventoryRepository{}.load(QStringLiteral("xx"), std::nullopt).waitForFinished(),
                 PhonemeInventoryFormatError);
    EXPECT_EQ(PhonemeInventoryRepository{}.load(QStringLiteral("it"), std::nullopt).result().entries.size(),
              30);
}

TEST_F(Inventories, VoicingPairs) {
    using Pair = std::optional<QPair<QString, QString>>;
    const auto fr = canonicalPhonemeInventoryFor(QStringLiteral("fr-FR"));
    EXPECT_EQ(voicingPairForPhoneme(fr, QStringLiteral("b")),
              Pair(qMakePair(QStringLiteral("p"), QStringLiteral("b"))));
    EXPECT_EQ(voicingPairForPhoneme(fr, QStringLiteral("p")),
              Pair(qMakePair(QStringLiteral("p"), QStringLiteral("b"))));
    EXPECT_EQ(voicingPairForPhoneme(fr, QStringLiteral("ʃ")),
              Pair(qMakePair(QStringLiteral("ʃ"), QStringLiteral("ʒ"))));
    EXPECT_EQ(voicingPairForPhoneme(fr, QStringLiteral("m")), std::nullopt);
    EXPECT_EQ(
        voicingPairForPhoneme(canonicalPhonemeInventoryFor(QStringLiteral("es-ES")), QStringLiteral("θ")),
        std::nullopt);
    EXPECT_EQ(
        voicingPairForPhoneme(canonicalPhonemeInventoryFor(QStringLiteral("de-DE")), QStringLiteral("h")),
        std::nullopt);
    EXPECT_EQ(
        voicingPairForPhoneme(canonicalPhonemeInventoryFor(QStringLiteral("cs-CZ")), QStringLiteral("h")),
        std::nullopt);
    const auto ar = canonicalPhonemeInventoryFor(QStringLiteral("ar-EG"));
    EXPECT_EQ(voicingPairForPhoneme(ar, QStringLiteral("tˤ")),
              Pair(qMakePair(QStringLiteral("tˤ"), QStringLiteral("dˤ"))));
    EXPECT_EQ(voicingPairForPhoneme(ar, QStringLiteral("sˤ")), std::nullopt);
    const auto pl = canonicalPhonemeInventoryFor(QStringLiteral("pl-PL"));
    EXPECT_EQ(voicingPairForPhoneme(pl, QStringLiteral("dʐ")),
              Pair(qMakePair(QStringLiteral("ʈʂ"), QStringLiteral("dʐ"))));
    EXPECT_EQ(
        voicingPairForPhoneme(canonicalPhonemeInventoryFor(QStringLiteral("ko-KR")), QStringLiteral("pʰ")),
        std::nullopt);
}

TEST_F(Inventories, NamesSectionsAndContrasts) {
    const auto en = testsupport::fakeTexts(QStringLiteral("en"));
    const auto fr = testsupport::fakeTexts(QStringLiteral("fr"));
    EXPECT_EQ(localizedPhonemeDisplayName(en, QStringLiteral("θ")), QStringLiteral("<phonemeVoicelessTh>"));
    EXPECT_EQ(localizedPhonemeDisplayName(en, QStringLiteral("g")), QStringLiteral("<phonemeFinalG>"));
    EXPECT_EQ(localizedPhonemeDisplayName(en, QString(QChar(0x0261))), QString(QChar(0x0261)));
    EXPECT_EQ(localizedPhonemeDisplayName(fr, QStringLiteral("dʒ")), QStringLiteral("j"));
    EXPECT_EQ(localizedPhonemeDisplayName(en, QStringLiteral("ʁ")),
              QStringLiteral("voiced uvular fricative · French r"));
    EXPECT_EQ(localizedPhonemeDisplayName(fr, QStringLiteral("ʁ")), QStringLiteral("ʁ"));
    EXPECT_EQ(localizedSectionTitle(en, QStringLiteral("Trills & taps")),
              QStringLiteral("<libraryCategoryTrills>"));
    // The sounds of no named section, in the interface language too.
    EXPECT_EQ(localizedSectionTitle(en, QStringLiteral("Other")), QStringLiteral("<errorsFamilyOther>"));
    EXPECT_EQ(displayNameForLanguage(QStringLiteral("xx")), QStringLiteral("xx"));

    EXPECT_TRUE(phonemesMissingInL1(QStringLiteral("xx"), std::nullopt, QStringLiteral("en-US")).isEmpty());
    EXPECT_TRUE(phonemesMissingInL1(QStringLiteral("fr"), std::nullopt, QStringLiteral("fr-FR")).isEmpty());
    const QStringList missing =
        phonemesMissingInL1(QStringLiteral("ru"), QStringLiteral("ga"), QStringLiteral("en-US"));
    EXPECT_TRUE(missing.contains(QStringLiteral("θ")));
    EXPECT_TRUE(missing.contains(QStringLiteral("ɹ")));
    EXPECT_FALSE(missing.contains(QStringLiteral("p")));
    EXPECT_EQ(languageSymbolSet(QStringLiteral(" ")), QStringList());
    EXPECT_EQ(languageSymbolSet(QStringLiteral("es-MX")).size(), 31);  // the whole table set, no accent
}
