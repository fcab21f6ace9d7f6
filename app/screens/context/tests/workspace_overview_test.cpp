// The workspace overview cards, the quick switcher and the load error panel.
#include "screens/context/workspace_overview.hpp"
#include "context_fixture.hpp"
#include "widgets/tv_text.hpp"

#include <QGraphicsOpacityEffect>
#include "util/core/typed_children.hpp"

namespace tarvello::app {
namespace {

using namespace testing;

// The index picks the language and makes the numbers differ between cards: 1 gives de-DE with id
// "de-de", 13 takes and a streak of 1. It must lie between 0 and 8, as the table is not
// bounds-checked.
WorkspaceSummary practised(int i, std::optional<double> score = std::nullopt) {
    static const char* l2[] = {"fr-FR", "de-DE", "es-ES", "it-IT", "pt-PT",
                               "nl-NL", "ja-JP", "ko-KR", "tr-TR"};
    WorkspaceSummary s;
    s.l1Code = "en";
    s.l2Code = l2[i];
    s.workspaceId = QString::fromLatin1(l2[i]).toLower().toStdString();
    s.recentAverageScore = score;
    s.captureCount = 12 + i;
    s.recentErrorCount = 4;
    s.streakDays = i;
    return s;
}

TEST(WorkspaceOverview, ScoresAreRoundedHalvesAwayFromZeroOrADash) {
    ContextWindow window;
    const AppLocalizations& texts = AppLocalizations::of(&window);
    struct Case {
        std::optional<double> score;
        QString text;
    };
    // A score of 0 is a real score and shows "0"; the dash is kept for a missing one. 72.49 guards
    // against rounding up too early.
    for (const auto& c :
         std::vector<Case>{{std::nullopt, "—"}, {72.5, "73"}, {72.49, "72"}, {0.0, "0"}, {99.5, "100"}})
        EXPECT_EQ(workspaceScoreText(texts, practised(0, c.score)), c.text) << c.text.toStdString();

    // The card writes its score, streak, slips and takes.
    CrossLanguageOverview overview({practised(0, 72.5), practised(1)}, "fr-fr", nullptr, {}, &window);
    // The overview is built here without a store and with an empty frame lookup, and both must be
    // accepted.
    ASSERT_EQ(overview.cards().size(), 2);
    auto text = [&](const char* key) { return childOfType<TvText>(&overview, key)->config().text; };
    EXPECT_EQ(text("workspace-card-fr-fr-score"), "73");
    EXPECT_EQ(text("workspace-card-de-de-score"), "—");
    // The slips are the fixed 4 of practised(), the takes 12 + 1.
    EXPECT_EQ(text("workspace-card-de-de-totals"), "4 SLIPS/WK · 13 TAKES");
}

TEST(WorkspaceOverview, CardsAreBorderedByTheirFrameElseByWhetherTheyAreActive) {
    ContextWindow window;
    WorkspaceSummary ember = practised(1);
    ember.equippedFrameId = "frame_ember";
    // This summary names a frame the lookup does not know, so its card must look as if it had
    // none.
    WorkspaceSummary unknownFrame = practised(2);
    unknownFrame.equippedFrameId = "frame_gone";
    const CardFrameLookup frames = [](const std::string& id) -> std::optional<LanguageCardFrame> {
        if (id == "frame_ember") return LanguageCardFrame{0xFFE4572E, 2};
        return std::nullopt;
    };
    // The cards cover three cases: active without a frame, inactive with a known frame, inactive
    // with an unknown one.
    CrossLanguageOverview overview({practised(0), ember, unknownFrame}, "fr-fr", nullptr, frames, &window);
    auto* active = overview.findChild<WorkspaceCard*>("workspace-card-fr-fr");
    auto* framed = overview.findChild<WorkspaceCard*>("workspace-card-de-de");
    auto* plain = overview.findChild<WorkspaceCard*>("workspace-card-es-es");
    EXPECT_EQ(active->borderColor(), 0xFF16D488u);
    EXPECT_DOUBLE_EQ(active->borderWidth(), 1.4);
    EXPECT_EQ(framed->borderColor(), 0xFFE4572Eu) << "a frame borders even an inactive card";
    EXPECT_DOUBLE_EQ(framed->borderWidth(), 2);
    // Just the width is checked, since the colour of a card with neither a frame nor the active
    // state comes from the theme.
    EXPECT_DOUBLE_EQ(plain->borderWidth(), 1);
    // The cast relies on the card's constructor having installed an opacity effect. The active
    // card is fully opaque, a plain inactive one dimmed to 0.72.
    EXPECT_DOUBLE_EQ(static_cast<QGraphicsOpacityEffect*>(active->graphicsEffect())->opacity(), 1.0);
    EXPECT_DOUBLE_EQ(static_cast<QGraphicsOpacityEffect*>(plain->graphicsEffect())->opacity(), 0.72);
    EXPECT_EQ(active->width(), 180);
}

TEST(QuickSwitcher, OffersAtMostSixPractisedPairsAndIgnoresTheActiveCard) {
    ContextWindow window;
    // Only blank practice languages: nothing at all, not even the title.
    WorkspaceSummary blank = practised(0);
    // Two spaces, not an empty string: a code made up of blanks must be dropped too, although the
    // workspace id is still filled in.
    blank.l2Code = "  ";
    QuickLanguagePairCardWrap empty({.summaries = {blank, blank}, .activeId = "fr-fr"}, &window);
    EXPECT_TRUE(empty.cards().isEmpty());
    EXPECT_EQ(empty.sizeHint(), QSize(0, 0));
    EXPECT_TRUE(childrenOfType<TvText>(&empty).isEmpty());

    WorkspaceSummaries eight;
    // Indices 0 to 7. The first six stay in the given order, so ja-JP and ko-KR fall away.
    for (int i = 0; i < 8; ++i) eight.push_back(practised(i));
    std::vector<std::string> chosen;
    QuickLanguagePairCardWrap wrap(
        {.summaries = eight,
         .activeId = "fr-fr",
         .onSelect = [&](const WorkspaceSummary& s) { chosen.push_back(s.workspaceId); }},
        &window);
    QStringList keys;
    for (auto* card : wrap.cards()) keys << card->objectName();
    EXPECT_EQ(keys, (QStringList{"settings-language-pair-fr-fr", "settings-language-pair-de-de",
                                 "settings-language-pair-es-es", "settings-language-pair-it-it",
                                 "settings-language-pair-pt-pt", "settings-language-pair-nl-nl"}));
    // The cards need a real size and position before they can be clicked; at a width of 600 each
    // is 188 wide.
    wrap.resize(600, 400);
    wrap.show();
    settle();
    // Card 0 is the active fr-fr and card 2 is es-es, so two clicks may leave a single entry in
    // chosen.
    QTest::mouseClick(wrap.cards()[0], Qt::LeftButton);
    QTest::mouseClick(wrap.cards()[2], Qt::LeftButton);
    EXPECT_EQ(chosen, std::vector<std::string>{"es-es"}) << "the active card does not react";
}

TEST(QuickSwitcher, NarrowWrapsStackFullWidthCards) {
    struct Case {
        int available, card;
    };
    // 419 and 420 lie on either side of the switch from full-width to fixed cards. -1 stands for a
    // width not known yet and gets the fixed size.
    for (const auto& c : std::vector<Case>{{419, 419}, {420, 188}, {900, 188}, {-1, 188}, {300, 300}})
        EXPECT_EQ(quickCardWidth(c.available), c.card) << c.available;

    ContextWindow window;
    QuickLanguagePairCardWrap wrap({.summaries = {practised(0), practised(1)}, .activeId = "fr-fr"}, &window);
    wrap.show();
    // Two cards of 419 cannot share a line of 419, so the second moves down.
    wrap.resize(419, 400);
    settle();
    EXPECT_EQ(wrap.cards()[0]->width(), 419);
    EXPECT_NE(wrap.cards()[0]->y(), wrap.cards()[1]->y()) << "one card per line";
    // Now 188 + 8 + 188 = 384 fits into 420, and both cards stand on one line.
    wrap.resize(420, 400);
    settle();
    EXPECT_EQ(wrap.cards()[0]->width(), 188);
    EXPECT_EQ(wrap.cards()[0]->y(), wrap.cards()[1]->y());
}

// Checks that one click on the button calls the callback exactly once and that the panel shows its
// headline.
TEST(WorkspaceLoadError, OffersARetry) {
    ContextWindow window;
    int retries = 0;
    WorkspaceLoadError panel([&] { ++retries; }, &window);
    panel.resize(400, 300);
    panel.show();
    settle();
    auto* retry = panel.findChild<QWidget*>("workspace-load-error-retry");
    ASSERT_NE(retry, nullptr);
    QTest::mouseClick(retry, Qt::LeftButton);
    EXPECT_EQ(retries, 1);
    EXPECT_EQ(childOfType<TvText>(&panel)->config().text, "Something went wrong");
}

}  // namespace
}  // namespace tarvello::app
