/*
 * Runs the three chart views as live widgets and checks what a learner would meet: which taps
 * count, what a long press opens, where cells sit and which sections appear. Callbacks append to a
 * string list, so a test sees the order of events as well as their content. ChartWindow::add shows
 * the view and lets pending events run, so sizes are settled before a test measures or clicks.
 * After setConfig the tests fetch their cells anew through cellFor.
 */
#include <QTest>

#include <gtest/gtest.h>

#include "chart_window.hpp"
#include "widgets/sound_charts/chart_cell.hpp"
#include "widgets/sound_charts/kana_chart_view.hpp"
#include "widgets/sound_charts/pinyin_chart_view.hpp"
#include "widgets/sound_charts/pitch_accent_chart_view.hpp"

namespace tarvello::app {
namespace {

using chart_testing::ChartWindow;

// Gives null both for a missing widget and for one that is not a ChartCell, so one null check
// covers both.
ChartCell* cell(QWidget* w) {
    return dynamic_cast<ChartCell*>(w);
}

TEST(KanaChartViewTest, WithoutAGridNothingIsTappableAndWithOneATapReportsThenPlays) {
    ChartWindow window(900);
    QStringList events;
    KanaChartView::Config c;
    c.onCellTap = [&](const KanaChartCell& k) { events << "tap " + k.kana; };
    c.onPlayAsset = [&](const QString& a) { events << "play " + a; };
    // A record without any clip: the cell must show its progress although it cannot be tapped.
    KanaUnitProgress read;
    read.unit = QStringLiteral("か");
    read.stage = KanaUnitStage::read;
    c.progressByUnit[read.unit] = read;
    auto* view = window.add(new KanaChartView(c, &window));
    for (const KanaChartCell& k : allKanaChartCells()) {
        ChartCell* w = cell(view->cellFor(k.kana));
        ASSERT_NE(w, nullptr) << k.kana.toStdString();
        EXPECT_FALSE(w->isTappable());
    }
    // Both callbacks are set, so the silence comes from the missing clip and not from a missing
    // handler.
    QTest::mouseClick(view->cellFor(QStringLiteral("か")), Qt::LeftButton);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(cell(view->cellFor(QStringLiteral("か")))->look().bar, 0.25);
    EXPECT_EQ(cell(view->cellFor(QStringLiteral("さ")))->look().bar, std::nullopt);

    // The grid holds only じ. ぢ becomes tappable by borrowing that clip, while か still has none.
    c.syllableGrid = SyllableGrid{.entries = {{.id = "ji", .grapheme = "じ", .asset = "assets/ji.wav"}}};
    view->setConfig(c);
    QApplication::processEvents();
    QTest::mouseClick(view->cellFor(QStringLiteral("ぢ")), Qt::LeftButton);
    // The order matters here: the host hears of the tap before the clip is asked for.
    EXPECT_EQ(events, (QStringList{"tap ぢ", "play assets/ji.wav"}));
    EXPECT_FALSE(cell(view->cellFor(QStringLiteral("か")))->isTappable());
}

TEST(KanaChartViewTest, AnEmptySlotKeepsItsColumnsWidth) {
    ChartWindow window(900);
    auto* view = window.add(new KanaChartView({}, &window));
    // The や row has gaps between や, ゆ and よ: よ still sits in the fifth column, under お.
    const QWidget* yo = view->cellFor(QStringLiteral("よ"));
    const QWidget* o = view->cellFor(QStringLiteral("お"));
    ASSERT_TRUE(yo && o);
    // Both positions are mapped to the view, since x() alone is relative to each cell's own
    // parent. The 2 pixels allow for rounding when the width is shared among the columns.
    EXPECT_NEAR(yo->mapTo(view, QPoint()).x(), o->mapTo(view, QPoint()).x(), 2);
    EXPECT_NEAR(yo->width(), o->width(), 2);
}

TEST(PinyinChartViewTest, TapsPlayOrReportAndLongPressesOpenThePhoneme) {
    ChartWindow window(900);
    QStringList events;
    PinyinChartView::Config c;
    // The bank knows only the phoneme p, which init_b falls back to, so its tap plays that clip.
    c.soundBank = SoundBank({{QStringLiteral("p"), QStringLiteral("zh"), QStringLiteral("default"),
                              QStringLiteral("assets/p.wav")}},
                            {}, {});
    c.onPlayAsset = [&](const QString& a) { events << "play " + a; };
    c.onOpenPhoneme = [&](const QString& p) { events << "open " + p; };
    auto* view = window.add(new PinyinChartView(c, &window));
    QTest::mouseClick(view->cellFor(QStringLiteral("init_b")), Qt::LeftButton);
    EXPECT_EQ(events, QStringList{"play assets/p.wav"});
    events.clear();
    QWidget* b = view->cellFor(QStringLiteral("init_b"));
    // Press and release are sent apart, because mouseClick would let go before the hold time is
    // up. The wait below runs the event loop and ends as soon as something is reported.
    QTest::mousePress(b, Qt::LeftButton);
    // The hold opens the sound while the finger is still down; lifting it then is no tap.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !events.isEmpty(); }, 10'000));
    QTest::mouseRelease(b, Qt::LeftButton);
    // Had the release counted as a tap, a "play" entry would follow "open p".
    EXPECT_EQ(events, QStringList{"open p"});
    events.clear();
    // No clip: the tooltip says so and taps do nothing.
    QWidget* an = view->cellFor(QStringLiteral("final_an"));
    EXPECT_EQ(an->toolTip(), QStringLiteral("Recording coming soon"));
    QTest::mouseClick(an, Qt::LeftButton);
    EXPECT_TRUE(events.isEmpty());

    // With a cell callback (the practice screen) a tap only reports.
    c.onCellTap = [&](const PinyinChartCell& cell) { events << "tap " + cell.unitId; };
    view->setConfig(c);
    QApplication::processEvents();
    // onPlayAsset is still set, so this shows that the cell callback replaces playing. In the kana
    // chart a tap does both.
    QTest::mouseClick(view->cellFor(QStringLiteral("init_b")), Qt::LeftButton);
    EXPECT_EQ(events, QStringList{"tap init_b"});
}

TEST(PinyinChartViewTest, NarrowWidthsUseSmallGapsAndWideOnesCapTheCells) {
    ChartWindow window(400);
    auto* view = window.add(new PinyinChartView({}, &window));
    // The window's layout has margins of 16 on each side, so 32 more leaves the view 400 wide.
    window.resize(400 + 32, 600);
    view->resize(400, view->heightForWidth(400));
    QApplication::processEvents();
    const QWidget* b = view->cellFor(QStringLiteral("init_b"));
    const QWidget* p = view->cellFor(QStringLiteral("init_p"));
    // 400 is below the 440 at which the gap grows from 4 to 8.
    EXPECT_EQ(p->x() - (b->x() + b->width()), 4);
    // The cell pointers from the narrow layout are used again, so the test relies on a resize
    // moving the cells and not replacing them.
    view->resize(2000, view->heightForWidth(2000));
    // 220 is the widest a cell may be when the chart is not compact.
    EXPECT_EQ(b->width(), 220);
}

TEST(PitchAccentChartViewTest, ShowsOnlyPatternsWithVerifiedEntriesAndTapsSelect) {
    ChartWindow window(900);
    PitchAccentChartView::Config c;
    // With an empty catalog the heading labels are still there, but no pattern section is.
    auto* empty = window.add(new PitchAccentChartView(c, &window));
    EXPECT_NE(empty->findChild<QWidget*>("pitch-accent-no-verdict"), nullptr);
    for (const QString& pattern : PitchAccentChartView::kPatternOrder)
        EXPECT_EQ(empty->findChild<QWidget*>("pitch-accent-section-" + pattern), nullptr);

    // Makes an entry the chart will show: the status is "verified" because the view takes its
    // entries from verifiedEntries(). Word and kana are the same text.
    const auto entry = [](const char* id, const char* kana, const char* pattern, int accent) {
        PitchAccentEntry e;
        e.id = id;
        e.word = kana;
        e.kana = kana;
        e.particle = QStringLiteral("が");
        e.pattern = pattern;
        e.accentMora = accent;
        e.gloss = QStringLiteral("gloss");
        e.contrastGroup = QStringLiteral("g");
        e.status = QStringLiteral("verified");
        return e;
    };
    // Two words with the same kana but different patterns, so two of the four sections must appear
    // and the other patterns stay absent.
    c.catalog.groups = {{QStringLiteral("g"),
                         {entry("hashi-1", "はし", "atamadaka", 1), entry("hashi-2", "はし", "odaka", 2)}}};
    QStringList tapped;
    c.onSelectEntry = [&](const PitchAccentEntry& e) { tapped << e.id; };
    // An id that matches no entry: the chart must still build and its cards must still take taps.
    c.selectedEntryId = QStringLiteral("nothing-like-it");
    auto* view = window.add(new PitchAccentChartView(c, &window));
    EXPECT_NE(view->findChild<QWidget*>("pitch-accent-section-odaka"), nullptr);
    EXPECT_NE(view->findChild<QWidget*>("pitch-accent-section-atamadaka"), nullptr);
    EXPECT_EQ(view->findChild<QWidget*>("pitch-accent-section-heiban"), nullptr);
    QWidget* card = view->findChild<QWidget*>("pitch-accent-card-hashi-2");
    ASSERT_NE(card, nullptr);
    // Odaka: the last mora high, the particle low.
    auto* line = dynamic_cast<PitchStepLine*>(card->findChild<QWidget*>("pitch-step-line"));
    ASSERT_NE(line, nullptr);
    QList<bool> highs;
    for (const PitchStepLine::Column& column : line->columns()) highs << column.high;
    EXPECT_EQ(highs, (QList<bool>{false, true, false}));
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(10, 10));
    // Both cards read はし, so only the id shows that the tapped one was reported.
    EXPECT_EQ(tapped, QStringList{"hashi-2"});
}

}  // namespace
}  // namespace tarvello::app
