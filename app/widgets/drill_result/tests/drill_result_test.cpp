// The result cards' copy and limits as tables (headline, description, the join, the pair's fixed
// limits) and the real cards: tiles and slips of a long take, the learner lane without audio with
// its chips disabled, and the results panel's arrangement either side of 700.
#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include "l10n/localization.hpp"
#include "tv_viz/atoms/score_chip.hpp"
#include "widgets/drill/take_card.hpp"
#include "widgets/drill/tests/drill_test_stage.hpp"
#include "widgets/drill_result/drill_result_cards.hpp"
#include "widgets/library/library_look.hpp"

namespace tarvello::app {
namespace {

using drill_testing::DrillStage;
using drill_testing::row;
using drill_testing::settle;
using K = viz::PhoSegKind;

QList<DrillScoreRow> rowsOf(std::initializer_list<std::pair<const char*, int>> scores) {
    QList<DrillScoreRow> rows;
    for (const auto& [word, score] : scores)
        rows << row(word, score, score >= 85 ? K::ok : score >= 70 ? K::near : K::off);
    return rows;
}

// The rows of a take that said the given words and left "both" out (its sound scores 50).
QList<DrillScoreRow> withBothLeftOut(std::initializer_list<std::pair<const char*, int>> said) {
    QList<DrillScoreRow> rows = rowsOf(said);
    DrillScoreRow left = row("both", 50, K::off);
    left.note = {DrillNoteKind::leftOut};
    rows.insert(1, left);
    return rows;
}

const AppLocalizations& english() {
    static const auto texts = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    return *texts;
}

const AppLocalizations& german() {
    static const auto texts = lookupAppLocalizations(AppLocale::fromTag(u"de"));
    return *texts;
}

TEST(DrillResultCopy, Headline) {
    const std::pair<QList<DrillScoreRow>, const char*> cases[] = {
        {{}, "No /θ/ in this drill"},
        {rowsOf({{"think", 74}}), "1 of 1 /θ/ slipped"},
        {rowsOf({{"think", 91}, {"three", 60}}), "1 of 2 /θ/s slipped"},
        {rowsOf({{"think", 82}}), "1 of 1 /θ/ slipped"},  // 82 is not good
        {rowsOf({{"think", 85}, {"three", 99}}), "Clean run on /θ/"},
    };
    for (const auto& [rows, text] : cases)
        EXPECT_EQ(heroScoreHeadline(english(), QString::fromUtf8("θ"), rows, {}), QString::fromUtf8(text));
}

TEST(DrillResultCopy, Description) {
    const std::pair<QList<DrillScoreRow>, const char*> cases[] = {
        {{}, "/θ/ landed on every word."},
        {rowsOf({{"think", 50}, {"three", 70}}), "Tongue stayed back on think."},
        {rowsOf({{"think", 54}, {"three", 30}, {"thin", 20}}),
         "Tongue stayed back on think, three and thin."},
        {rowsOf({{"think", 79}, {"three", 80}}), "Soft on think."},
        {rowsOf({{"think", 82}}), "/θ/ landed on every word."},
        {rowsOf({{"tooth", 60}, {"tooth", 70}}), "Soft on tooth."},  // each word once, however many rows
        // A word left out is told as left out, never given a tongue instruction.
        {withBothLeftOut({{"Oath", 92}, {"lath", 90}}), "Left out: both."},
        {withBothLeftOut({{"Oath", 40}, {"lath", 90}}), "Left out: both. Tongue stayed back on Oath."},
        {withBothLeftOut({{"Oath", 75}}), "Left out: both. Soft on Oath."},
    };
    for (const auto& [rows, text] : cases)
        EXPECT_EQ(heroScoreDescription(english(), QString::fromUtf8("θ"), rows, {}), QString::fromUtf8(text));
}

TEST(DrillResultCopy, JoinAndPairLimits) {
    EXPECT_EQ(joinDrillWords(english(), {}), QString());
    EXPECT_EQ(joinDrillWords(english(), {"a"}), "a");
    EXPECT_EQ(joinDrillWords(english(), {"a", "b"}), "a and b");
    EXPECT_EQ(joinDrillWords(english(), {"a", "b", "c"}), "a, b and c");
    EXPECT_EQ(joinDrillWords(english(), {"a", "b", "c", "d"}), "a, b, c and d");
    EXPECT_FALSE(pairSlipIsOff(55));
    EXPECT_TRUE(pairSlipIsOff(54));
    const QList<DrillScoreRow> rows =
        rowsOf({{"a", 79}, {"b", 80}, {"c", 10}, {"d", 90}, {"e", 60}, {"f", 70}});
    QStringList slips;
    for (const DrillScoreRow& r : pairSlipRows(rows)) slips << r.word;
    EXPECT_EQ(slips, (QStringList{"a", "c", "e"}));
    EXPECT_EQ(pairErrorCount(rows), 4);
    // The pair's limits stay fixed whatever the policy says.
    PronunciationScoreThresholds strict;
    strict.goodScore = 95;
    EXPECT_EQ(heroScoreHeadline(english(), "θ", rowsOf({{"a", 90}}), strict),
              QString::fromUtf8("1 of 1 /θ/ slipped"));
    EXPECT_EQ(pairErrorCount(rowsOf({{"a", 90}})), 0);
}

// In German the headline, the description and the join are German, with the same words named.
TEST(DrillResultCopy, GermanWordsTheSameRows) {
    const QList<DrillScoreRow> back = rowsOf({{"think", 54}, {"three", 30}, {"thin", 20}});
    EXPECT_EQ(heroScoreHeadline(german(), QString::fromUtf8("θ"), back, {}),
              QString::fromUtf8("3 von 3 /θ/ daneben"));
    EXPECT_EQ(heroScoreDescription(german(), QString::fromUtf8("θ"), back, {}),
              QString::fromUtf8("Die Zunge blieb hinten bei think, three und thin."));
    EXPECT_EQ(heroScoreHeadline(german(), QString::fromUtf8("θ"), {}, {}),
              QString::fromUtf8("Kein /θ/ in dieser Übung"));
    EXPECT_EQ(heroScoreDescription(german(), QString::fromUtf8("θ"), rowsOf({{"think", 90}}), {}),
              QString::fromUtf8("/θ/ saß bei jedem Wort."));
}

TEST(DrillResultCopy, HeroPaletteFollowsTheBand) {
    const LibraryPalette& light = LibraryPalette::light();
    EXPECT_EQ(heroScorePalette(90, {}, light).outline, QColor(0x16, 0xD4, 0x88));
    EXPECT_EQ(heroScorePalette(75, {}, light).outline, QColor(0xF0, 0xB4, 0x29));
    EXPECT_EQ(heroScorePalette(69, {}, light).outline, QColor(0xFF, 0x5B, 0x5B));
    EXPECT_EQ(heroScorePalette(std::nullopt, {}, light).outline, QColor(0xB5, 0xB1, 0xA8));
    EXPECT_EQ(heroScorePalette(90, {}, light).ink, light.ink);
    EXPECT_NE(heroScorePalette(90, {}, light).fill, heroScorePalette(90, {}, LibraryPalette::dark()).fill);
}

TEST(DrillResultCards, SevenRowsShowSixTilesAndThreeSlips) {
    DrillStage stage;
    const QList<DrillScoreRow> rows =
        rowsOf({{"a", 50}, {"b", 54}, {"c", 55}, {"d", 60}, {"e", 90}, {"f", 20}, {"g", 10}});
    HeroScoreCard hero({.score = 50, .phoneme = "θ", .rows = rows}, &stage);
    EXPECT_EQ(hero.tileCount(), 6);
    DrillScoreModel model;
    model.rows = rows;
    TargetVsYouPair pair({.scoreModel = model, .word = "a b c d e f g"}, &stage);
    QList<bool> off;
    for (int i = 0; i < 4; ++i)
        if (auto* chip = pair.findChild<QWidget*>(QStringLiteral("drill-pair-slip-%1").arg(i)))
            off << chip->property("off").toBool();
    EXPECT_EQ(off, (QList<bool>{true, true, false}));  // 50 and 54 off, 55 near; a fourth never shows
    EXPECT_EQ(pair.chips().last()->text(), QStringLiteral("▶ Errors (6)"));
}

// On a phone the hero's six tiles and the pair's caption keep their room: the tiles go under the
// score and its words, the legend under the caption, each whole; a wide card keeps them beside.
TEST(DrillResultCards, APhoneWideCardStacksWhatWouldOverlapOrBeCut) {
    const QList<DrillScoreRow> rows =
        rowsOf({{"a", 90}, {"b", 90}, {"c", 90}, {"d", 90}, {"e", 90}, {"f", 90}});
    for (int width : {340, 1000}) {
        SCOPED_TRACE(width);
        DrillStage stage(tokens::Brightness::light, width);
        // In a page that scrolls downwards only, as wide as the stage inside its margins, as the
        // result screen holds them.
        auto* scroll = new QScrollArea(&stage);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* page = new QWidget;
        page->setFixedWidth(width - 32);
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        auto* hero = new HeroScoreCard({.score = 98, .phoneme = "ʁ", .rows = rows}, page);
        DrillScoreModel model;
        model.rows = rows;
        auto* pair = new TargetVsYouPair({.scoreModel = model, .word = "Rare ordre erreur"}, page);
        column->addWidget(hero);
        column->addWidget(pair);
        column->addStretch(1);
        scroll->setWidget(page);
        stage.layout_->addWidget(scroll);
        stage.resize(width, 1400);
        stage.show();
        settle();
        settle();
        QList<QRect> tiles;
        for (QWidget* w : hero->findChildren<QWidget*>())
            if (qobject_cast<viz::Phoneme*>(w)) tiles << QRect(w->mapTo(hero, QPoint(0, 0)), w->size());
        ASSERT_EQ(tiles.size(), 6);
        for (qsizetype i = 1; i < tiles.size(); ++i)
            EXPECT_FALSE(tiles[i].intersects(tiles[i - 1])) << "tile " << i << " over its neighbour";
        for (const QRect& tile : tiles) EXPECT_TRUE(hero->rect().contains(tile));
        auto* words = hero->findChild<QLabel*>(QStringLiteral("drill-hero-description"));
        ASSERT_NE(words, nullptr);
        EXPECT_GE(words->height(), words->heightForWidth(words->width()))
            << "the words are cut at the bottom";
        EXPECT_GE(words->width(), 140) << "the words squeezed to a sliver";
        const bool stacked = width < 600;
        const int wordsBottom = words->mapTo(hero, QPoint(0, 0)).y() + words->height();
        EXPECT_EQ(tiles.first().top() >= wordsBottom, stacked);
        auto* caption = pair->findChild<QLabel*>(QStringLiteral("exercise-eyebrow"));
        ASSERT_NE(caption, nullptr);
        EXPECT_GE(caption->width(), caption->fontMetrics().horizontalAdvance(caption->text()))
            << "the caption is cut";
        EXPECT_TRUE(
            caption->text() == english().drillPairCaption() ||
            (caption->text().endsWith(QChar(0x2026)) && caption->toolTip() == english().drillPairCaption()))
            << caption->text().toStdString();
        QWidget* legendRow = pair->findChild<QWidget*>(QStringLiteral("drill-pair-legend"));
        ASSERT_NE(legendRow, nullptr) << "the legend has no row of its own";
        const QRect legend(legendRow->mapTo(pair, QPoint(0, 0)), legendRow->size());
        EXPECT_FALSE(legend.intersects(QRect(caption->mapTo(pair, QPoint(0, 0)), caption->size())));
        EXPECT_TRUE(pair->rect().contains(legend)) << "the legend reaches past the card";
        EXPECT_EQ(legend.top() >= caption->mapTo(pair, QPoint(0, 0)).y() + caption->height(), stacked);
    }
}

TEST(DrillResultCards, NoAudioAndNoCallbacks) {
    DrillStage stage;
    TargetVsYouPair pair({.scoreModel = drill_testing::thinkModel(), .word = "I think three things"}, &stage);
    const auto* unavailable = pair.findChild<QLabel*>(QStringLiteral("drill-pair-you-unavailable"));
    ASSERT_NE(unavailable, nullptr);
    EXPECT_EQ(unavailable->text(), QStringLiteral("YOU · Target unavailable"));
    EXPECT_EQ(pair.learnerLane(), nullptr);
    QStringList labels;
    for (QAbstractButton* chip : pair.chips()) {
        labels << chip->text();
        EXPECT_FALSE(chip->isEnabled()) << chip->text().toStdString();
    }
    EXPECT_EQ(labels, (QStringList{"▶ Target", "▶ Yours", "▶ A↔B", "▶ Errors (2)"}));

    int target = 0, yours = 0;
    auto* played = new TargetVsYouPair({.scoreModel = drill_testing::thinkModel(),
                                        .word = "I think three things",
                                        .onPlayTarget = [&] { ++target; },
                                        .onPlayYours = [&] { ++yours; }},
                                       &stage);
    stage.layout_->addWidget(played);
    stage.show();
    settle();
    for (QAbstractButton* chip : played->chips()) QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_EQ(target, 1);
    EXPECT_EQ(yours, 2);  // "▶ Yours" and "▶ A↔B"
    EXPECT_FALSE(played->chips().last()->isEnabled());
}

TEST(DrillResultCards, NoRowsLeaveThePerErrorRowEmpty) {
    DrillStage stage;
    TargetVsYouPair pair({.word = "Thanks"}, &stage);
    EXPECT_EQ(pair.findChild<QWidget*>(QStringLiteral("drill-pair-slip-0")), nullptr);
    EXPECT_EQ(pair.chips().last()->text(), QStringLiteral("▶ Errors (0)"));
    HeroScoreCard hero({.score = 100, .phoneme = "θ"}, &stage);
    EXPECT_EQ(hero.tileCount(), 0);
}

TEST(DrillResultPanel, SideBySideFrom700) {
    EXPECT_TRUE(exerciseResultsSideBySide(std::numeric_limits<double>::infinity()));
    for (const auto& [width, side] : {std::pair{700, true}, std::pair{699, false}, std::pair{1100, true}}) {
        DrillStage stage(tokens::Brightness::light, width);
        stage.layout_->setContentsMargins(0, 0, 0, 0);
        auto* panel =
            new ExerciseResultsPanel({.pair = {.scoreModel = drill_testing::thinkModel(), .word = "I think"},
                                      .phoneme = "θ",
                                      .scoreboardCaption = QStringLiteral("Per sound")},
                                     &stage);
        stage.layout_->addWidget(panel);
        stage.show();
        settle();
        ASSERT_EQ(panel->width(), width);
        EXPECT_EQ(panel->sideBySide(), side) << width;
        const QWidget* board = panel->findChild<QWidget*>(QStringLiteral("per-phoneme-scoreboard"));
        const QWidget* hero = panel->findChild<QWidget*>(QStringLiteral("drill-hero-score"));
        ASSERT_TRUE(board && hero);
        const QPoint b = board->mapTo(panel, QPoint(0, 0));
        const QPoint h = hero->mapTo(panel, QPoint(0, 0));
        if (side)
            EXPECT_GT(b.x(), h.x() + hero->width()) << width;
        else
            EXPECT_GT(b.y(), h.y() + hero->height()) << width;
    }
}

}  // namespace
}  // namespace tarvello::app
