/*
 * Tests the cell rules on their own, with no widget built: which clip a cell finds, how a stage
 * becomes ink and bar, how wide grid cells are and what the description says. The cells come from
 * the charts' own tables, so an id or kana dropped there fails here. Where one rule has many
 * outcomes, a table of cases is run in a loop and SCOPED_TRACE names the failing row.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "data/content/sound_bank.hpp"
#include "l10n/localization.hpp"
#include "widgets/sound_charts/sound_chart_cells.hpp"

namespace tarvello::app {
namespace {

using namespace std::chrono;

// A fixed moment. Due times are set as offsets from it, so the results do not depend on the day
// the tests run.
const FsrsTime kNow = time_point_cast<microseconds>(sys_days{2026y / 12 / 19});

// An unknown id marks the test as failed but does not stop it; the empty cell returned may then
// cause further failures.
PinyinChartCell pinyinCell(const QString& id) {
    for (const PinyinChartCell& c : allPinyinChartCells())
        if (c.unitId == id) return c;
    ADD_FAILURE() << id.toStdString();
    return {};
}

// The kana must be in the chart, since the lookup result is dereferenced directly.
KanaChartCell kanaCell(const QString& kana) {
    return *kanaChartCellForUnit(kana);
}

TEST(KanaCellTest, AssetsComeFromTheGridByBankIdAndAHomophonePlaysTheCellItSoundsLike) {
    SyllableGrid grid;
    grid.entries = {{.id = "ka", .grapheme = "か", .asset = "assets/ka.wav"},
                    {.id = "ji", .grapheme = "じ", .asset = "assets/ji.wav"}};
    EXPECT_EQ(kanaCellAsset(kanaCell(QStringLiteral("か")), grid), QStringLiteral("assets/ka.wav"));
    // ぢ has no bank of its own and sounds like じ.
    EXPECT_EQ(kanaCellAsset(kanaCell(QStringLiteral("ぢ")), grid), QStringLiteral("assets/ji.wav"));
    // さ is a real cell, but this grid has no entry for it.
    EXPECT_EQ(kanaCellAsset(kanaCell(QStringLiteral("さ")), grid), std::nullopt);
    // The same cell that found its clip above finds none once the grid is gone.
    EXPECT_EQ(kanaCellAsset(kanaCell(QStringLiteral("か")), std::nullopt), std::nullopt);
}

TEST(KanaCellTest, StagesGiveTheirBarAndInk) {
    using Ink = KanaCellLook::Ink;
    struct Case {
        bool asset;
        std::optional<KanaUnitStage> stage;  // none: no record
        std::optional<double> bar;
        bool mastered;
        Ink ink;
    };
    // The bar grows by a quarter per stage from read to solid, and retired keeps it full. A
    // missing record and an untouched one must look alike: no bar and plain text ink.
    const Case cases[] = {
        {true, std::nullopt, std::nullopt, false, Ink::text},
        {true, KanaUnitStage::untouched, std::nullopt, false, Ink::text},
        {true, KanaUnitStage::read, 0.25, false, Ink::text},
        {true, KanaUnitStage::heard, 0.5, false, Ink::text},
        {true, KanaUnitStage::said, 0.75, false, Ink::text},
        {true, KanaUnitStage::solid, 1.0, true, Ink::primary},
        {true, KanaUnitStage::retired, 1.0, true, Ink::primary},
        // Without a clip the kana is secondary whatever the stage; the bar still shows it.
        {false, KanaUnitStage::solid, 1.0, true, Ink::secondary},
        {false, std::nullopt, std::nullopt, false, Ink::secondary},
    };
    for (const Case& c : cases) {
        KanaUnitProgress p;
        p.unit = QStringLiteral("か");
        if (c.stage) p.stage = *c.stage;
        // A row without a stage passes null, which tests the missing record and not a default one.
        const KanaCellLook look = kanaCellLook(c.asset, c.stage ? &p : nullptr);
        // Prints the stage as a number; a row without a record prints the same number as
        // untouched.
        SCOPED_TRACE(static_cast<int>(c.stage.value_or(KanaUnitStage::untouched)));
        EXPECT_EQ(look.tappable, c.asset);
        EXPECT_EQ(look.barFraction, c.bar);
        EXPECT_EQ(look.mastered, c.mastered);
        EXPECT_EQ(look.ink, c.ink);
    }
}

TEST(PinyinCellTest, AnInitialFallsBackToItsPhonemesClipAndAFinalWithoutPhonemeHasNone) {
    // One phoneme clip and one unit clip, so each step of the lookup is reached by a different
    // cell.
    const SoundBank bank({{QStringLiteral("p"), QStringLiteral("zh"), QStringLiteral("default"),
                           QStringLiteral("assets/sounds/zh/p.wav")}},
                         {}, {{QStringLiteral("final_a"), QStringLiteral("assets/sounds/zh/final_a.wav")}});
    // The bank has nothing under init_b itself. The cell's phoneme is p, so it plays the clip of
    // p.
    EXPECT_EQ(pinyinCellAsset(pinyinCell(QStringLiteral("init_b")), &bank),
              QStringLiteral("assets/sounds/zh/p.wav"));
    EXPECT_EQ(pinyinCellAsset(pinyinCell(QStringLiteral("final_a")), &bank),
              QStringLiteral("assets/sounds/zh/final_a.wav"));
    // Neither a unit clip nor a phoneme to fall back on.
    EXPECT_EQ(pinyinCellAsset(pinyinCell(QStringLiteral("final_an")), &bank), std::nullopt);
    // A tone cell looks up its tone letters; none in this bank.
    EXPECT_EQ(pinyinCellAsset(pinyinCell(QStringLiteral("tone_1")), &bank), std::nullopt);
    EXPECT_EQ(pinyinCellAsset(pinyinCell(QStringLiteral("init_b")), nullptr), std::nullopt);
}

TEST(PinyinCellTest, BarsAreGreenWhileLearningGoldOnceMasteredAndFadedWhenDue) {
    FsrsCard later;
    later.due = kNow + days(10);
    FsrsCard overdue;
    overdue.due = kNow - days(1);
    struct Case {
        const char* unit;
        PinyinUnitStage stage;
        std::optional<FsrsCard> card;
        double fraction;
        QRgb rgb;
        int alpha;
    };
    // final_ai has three steps, so heard is 1/3 and said 2/3. The two overdue rows share a card
    // and differ only in stage: solid fades to 102, while retired stays at 255.
    const Case cases[] = {
        {"final_ai", PinyinUnitStage::said, later, 2.0 / 3, kPinyinLearning, 255},
        {"final_ai", PinyinUnitStage::heard, later, 1.0 / 3, kPinyinLearning, 255},
        {"final_ai", PinyinUnitStage::solid, later, 1.0, kPinyinMastered, 255},
        {"final_ai", PinyinUnitStage::solid, overdue, 1.0, kPinyinMastered, 102},
        {"final_ai", PinyinUnitStage::retired, overdue, 1.0, kPinyinMastered, 255},
        // A touched tone unit fills its bar: heard is its top stage.
        {"tone_2", PinyinUnitStage::heard, later, 1.0, kPinyinLearning, 255},
    };
    for (const Case& c : cases) {
        PinyinUnitProgress p;
        p.unit = QString::fromUtf8(c.unit);
        p.stage = c.stage;
        p.card = c.card;
        const auto look = pinyinBarLook(&p, kNow);
        SCOPED_TRACE(std::string(c.unit) + " " + std::to_string(static_cast<int>(c.stage)));
        ASSERT_TRUE(look);
        EXPECT_DOUBLE_EQ(look->fraction, c.fraction);
        // rgb() leaves the alpha out, so the colour is compared here and the fading on the next
        // line.
        EXPECT_EQ(look->color.rgb(), QColor::fromRgba(c.rgb).rgb());
        EXPECT_EQ(look->color.alpha(), c.alpha);
    }
    // A fresh record exists but is untouched, and must give no bar, just as a null record does.
    PinyinUnitProgress untouched = PinyinUnitProgress::fresh(QStringLiteral("final_ai"));
    EXPECT_FALSE(pinyinBarLook(&untouched, kNow));
    EXPECT_FALSE(pinyinBarLook(nullptr, kNow));
}

TEST(PinyinCellTest, GridGapsAndCellWidthsFollowTheWidth) {
    struct Case {
        double width;
        int columns;
        bool compact;
        double gap, cell;
    };
    // 440 and 439 sit on either side of the gap change. For 300 the cell is (300 - 16) / 5 = 56.8.
    // For 2000 the raw (2000 - 24) / 4 = 494 is cut to 220, or to 96 when compact. For 10 the raw
    // (10 - 16) / 5 = -1.2 is raised to 0.
    const Case cases[] = {
        {440, 4, false, 8, 104},  {439, 4, false, 4, 106.75}, {300, 5, false, 4, 56.8},
        {2000, 4, false, 8, 220}, {2000, 4, true, 8, 96},     {10, 5, false, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const PinyinGridMetrics m = pinyinGridMetrics(c.width, c.columns, c.compact);
        EXPECT_DOUBLE_EQ(m.gap, c.gap);
        EXPECT_DOUBLE_EQ(m.cellWidth, c.cell);
    }
}

TEST(PinyinCellTest, DescriptionsNameTheCategoryAndTheLearnerIpa) {
    const auto texts = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    // The 3 comes from the unit id and the tone letters from the learner IPA.
    EXPECT_EQ(pinyinCellDescription(*texts, pinyinCell(QStringLiteral("tone_3"))),
              QStringLiteral("mǎ · Tones 3 · /˨˩˦/"));
    // The neutral tone has its own text in place of category, number and IPA.
    EXPECT_EQ(pinyinCellDescription(*texts, pinyinCell(QStringLiteral("tone_5"))),
              QStringLiteral("ma · Neutral tone · context-dependent"));
    EXPECT_EQ(pinyinCellDescription(*texts, pinyinCell(QStringLiteral("init_zh"))),
              QStringLiteral("zh · Initials · /ʈʂ/"));
}

}  // namespace
}  // namespace tarvello::app
