/*
 * Pins the shape and contents of the kana and pinyin study charts. Each chart is checked both as
 * sections of rows and as one flat cell list, then through lookups that start from a unit. Sizes
 * are fixed numbers, so adding or removing a cell means updating the counts here. Syllable IPA is
 * passed into the pinyin cells as a function, which lets a fake one show what they ask for.
 */
#include <gtest/gtest.h>

#include "data/kana_chart.hpp"
#include "data/pinyin_chart.hpp"
#include "data/tests/registry_fixture.hpp"

using namespace tarvello::app;

TEST(KanaChart, SectionsCellsAndLookups) {
    const auto& sections = kanaChartSections();
    ASSERT_EQ(sections.size(), 3);
    EXPECT_EQ(sections[0].rows.size(), 11);
    EXPECT_EQ(sections[1].rows.size(), 5);
    EXPECT_EQ(sections[2].rows.size(), 11);
    for (const auto& section : sections) {
        for (const auto& row : section.rows) {
            EXPECT_EQ(row.size(), section.id == QStringLiteral("KanaYoon") ? 3 : 5);
        }
    }
    const auto& cells = allKanaChartCells();
    // The sections have 11×5 + 5×5 + 11×3 = 113 places, but the flat list holds 104 cells: nine
    // places are gaps that keep the columns aligned and are left out here.
    ASSERT_EQ(cells.size(), 104);
    EXPECT_EQ(cells[0].kana, QStringLiteral("あ"));
    EXPECT_EQ(cells[2].ipa, QStringLiteral("ɯ"));
    EXPECT_EQ(cells.last().kana, QStringLiteral("ぴょ"));
    EXPECT_EQ(std::count_if(cells.begin(), cells.end(), [](const auto& c) { return !c.bank; }), 18);
    for (const auto& cell : cells) {
        if (cell.bank) {
            // A bank id, where present, must equal the romaji, and 18 cells have none. Test the
            // optional before reading it.
            EXPECT_EQ(*cell.bank, cell.romaji);
        }
    }

    EXPECT_EQ(kanaChartSectionForUnit(QStringLiteral("を")), QStringLiteral("KanaGojuon"));
    EXPECT_EQ(kanaChartSectionForUnit(QStringLiteral("ぢ")), QStringLiteral("KanaDakuten"));
    EXPECT_EQ(kanaChartSectionForUnit(QStringLiteral("きゃ")), QStringLiteral("KanaYoon"));
    // Units are hiragana: the katakana form and the romaji of a listed sound are both unknown to
    // the lookup.
    EXPECT_EQ(kanaChartSectionForUnit(QStringLiteral("カ")), std::nullopt);
    EXPECT_EQ(kanaChartSectionForUnit(QStringLiteral("ka")), std::nullopt);

    const auto wo = kanaChartCellForUnit(QStringLiteral("を"));
    EXPECT_EQ(wo->ipa, QStringLiteral("o"));
    EXPECT_EQ(wo->sameAs, QStringLiteral("お"));
    EXPECT_EQ(wo->caveat, KanaCaveat::homophone);
    EXPECT_EQ(kanaChartCellForUnit(QStringLiteral("は"))->caveat, KanaCaveat::particle);
    // "づ" shares romaji and IPA with "ず" yet has no bank id of its own, so romaji alone does not
    // tell whether a cell has audio.
    EXPECT_EQ(kanaAudioBankId(*kanaChartCellForUnit(QStringLiteral("づ"))), std::nullopt);
    EXPECT_EQ(kanaAudioBankId(*kanaChartCellForUnit(QStringLiteral("ぢ"))), QStringLiteral("ji"));
    EXPECT_EQ(kanaAudioBankId(*kanaChartCellForUnit(QStringLiteral("へ"))), QStringLiteral("he"));
    const auto zu = kanaChartCellForUnit(QStringLiteral("ず"));
    const auto du = kanaChartCellForUnit(QStringLiteral("づ"));
    EXPECT_EQ(zu->romaji, du->romaji);
    EXPECT_EQ(zu->ipa, du->ipa);
    // The IPA letter is U+0261, which looks almost like the ordinary "g" (U+0067) but does not
    // compare equal to it.
    EXPECT_EQ(kanaChartCellForUnit(QStringLiteral("が"))->ipa.at(0).unicode(), 0x0261);
}

namespace {
// Stand-in for the Mandarin syllable IPA: the pinyin itself with the tone number.
QString fakeSyllableIpa(const QString& pinyin, int tone) {
    // For "yi" and tone 0 this gives "[yi0]", so an expected value shows exactly which syllable
    // and tone a cell passed.
    return QStringLiteral("[") + pinyin + QString::number(tone) + QStringLiteral("]");
}
}  // namespace

TEST(PinyinChart, SectionsCellsAndLookups) {
    const auto& sections = pinyinChartSections();
    ASSERT_EQ(sections.size(), 3);
    EXPECT_EQ(sections[0].columns, 5);
    EXPECT_EQ(sections[1].columns, 4);
    EXPECT_EQ(sections[2].columns, 5);
    EXPECT_EQ(sections[1].rows.size(), 6);
    EXPECT_EQ(sections[2].rows.size(), 10);
    for (const auto& section : sections) {
        for (const auto& row : section.rows) {
            // Every row is filled to the section's width. Initials (6×4) and finals (10×5) alone
            // have 74 places for 62 cells in the whole chart, so some places are blank.
            EXPECT_EQ(row.size(), section.columns);
        }
    }
    const auto& cells = allPinyinChartCells();
    ASSERT_EQ(cells.size(), 62);
    EXPECT_EQ(cells.first().pinyin, QStringLiteral("mā"));
    EXPECT_EQ(cells.last().pinyin, QStringLiteral("er"));

    EXPECT_EQ(pinyinChartSectionForUnit(QStringLiteral("tone_5")), QStringLiteral("Tones"));
    EXPECT_EQ(pinyinChartSectionForUnit(QStringLiteral("init_zh")), QStringLiteral("Initials"));
    EXPECT_EQ(pinyinChartSectionForUnit(QStringLiteral("final_yi")), QStringLiteral("Finals"));
    EXPECT_EQ(pinyinChartSectionForUnit(QStringLiteral("final_er")), QStringLiteral("Finals"));
    // Finals are keyed by their standalone spelling, "final_yi" and not "final_i". Tones are
    // numbered from 1, so "tone_0" is no unit.
    EXPECT_EQ(pinyinChartSectionForUnit(QStringLiteral("final_i")), std::nullopt);
    EXPECT_EQ(pinyinChartSectionForUnit(QStringLiteral("tone_0")), std::nullopt);

    // Every initial cell's phoneme is the sound-lens phoneme of its initial.
    for (const auto& cell : cells) {
        if (cell.unitId.startsWith(QStringLiteral("init_"))) {
            EXPECT_EQ(cell.phoneme, phonemeForPinyinInitial(cell.pinyin)) << cell.pinyin.toStdString();
        }
    }
}

// Zero means that no tone mark was found. Removing the tone must keep the two dots, so "nǚ"
// becomes "nü" and not "nu", and must keep capitals.
TEST(PinyinChart, ToneHelpersAndCellProperties) {
    EXPECT_EQ(toneOfPinyin(QStringLiteral("nǚ")), 3);
    EXPECT_EQ(toneOfPinyin(QStringLiteral("lǜ")), 4);
    EXPECT_EQ(toneOfPinyin(QStringLiteral("ma")), 0);
    EXPECT_EQ(toneOfPinyin(QStringLiteral("hǎo")), 3);
    EXPECT_EQ(tonelessPinyin(QStringLiteral("nǚ")), QStringLiteral("nü"));
    EXPECT_EQ(tonelessPinyin(QStringLiteral("Mǎ")), QStringLiteral("Ma"));

    // Returns a copy, or an empty cell for an unknown id, so a mistyped id shows up as a failed
    // comparison rather than a crash.
    auto unit = [](const char* id) {
        for (const auto& cell : allPinyinChartCells()) {
            if (cell.unitId == QString::fromLatin1(id)) {
                return cell;
            }
        }
        return PinyinChartCell{};
    };
    // The sources differ by kind: "tone_5" has no learner IPA, "tone_1" shows "˥˥" although its
    // phoneme is "˥", an initial uses its own symbol, and a final calls the syllable function with
    // tone 0.
    EXPECT_EQ(unit("tone_5").learnerIpa(fakeSyllableIpa), std::nullopt);
    EXPECT_EQ(unit("tone_1").learnerIpa(fakeSyllableIpa), QStringLiteral("˥˥"));
    EXPECT_EQ(unit("tone_1").phoneme, QStringLiteral("˥"));
    EXPECT_EQ(unit("init_zh").learnerIpa(fakeSyllableIpa), QStringLiteral("ʈʂ"));
    EXPECT_EQ(unit("final_yi").learnerIpa(fakeSyllableIpa), QStringLiteral("[yi0]"));
    EXPECT_EQ(unit("final_ang").ipa(fakeSyllableIpa), QStringLiteral("[ang0]"));
    EXPECT_EQ(unit("final_ei").demoIpa(fakeSyllableIpa), QStringLiteral("[hei0]"));

    QStringList asIn;
    for (const auto& cell : allPinyinChartCells()) {
        if (auto example = cell.asIn()) {
            asIn.append(*example);
        }
    }
    // Four cells give an example syllable, and the list also fixes their order in the chart.
    EXPECT_EQ(asIn, (QStringList{QStringLiteral("hēi"), QStringLiteral("fēng"), QStringLiteral("bō"),
                                 QStringLiteral("dōng")}));

    const auto texts = testsupport::fakeTexts(QStringLiteral("en"));
    EXPECT_EQ(localizedChartSectionTitle(texts, QStringLiteral("KanaYoon")),
              QStringLiteral("<libraryCategoryYoon>"));
    EXPECT_EQ(localizedChartSectionTitle(texts, QStringLiteral("Finals")),
              QStringLiteral("<libraryCategoryFinals>"));
    EXPECT_EQ(localizedChartSectionTitle(texts, QStringLiteral("Other")), QStringLiteral("Other"));
}
