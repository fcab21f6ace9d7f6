// The rewards panel and the XP history sheet on real widgets over a real learner database.
#include "rewards_fixture.hpp"

#include "screens/rewards/rewards_panel.hpp"
#include "screens/rewards/xp_history_sheet.hpp"
#include "widgets/context/context_sheet.hpp"
#include "widgets/rewards/reward_history.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_text.hpp"

#include <QPromise>
#include <QTest>
#include "util/core/typed_children.hpp"

namespace tarvello::app {
namespace {

using namespace rewards_testing;

QString shownText(QWidget* root, const QString& key) {
    auto* t = childOfType<TvText>(root, key);
    return t && t->isVisibleTo(root) ? t->shownText() : QString();
}

void press(QWidget* root, const QString& key) {
    settleEvents();
    TvButton* b = nullptr;
    for (TvButton* candidate : root->findChildren<TvButton*>(key))
        if (candidate->isVisibleTo(root->window())) b = candidate;
    ASSERT_NE(b, nullptr) << key.toStdString();
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

TEST(RewardsPanelRules, WhatTheBalanceBuys) {
    RewardsWindow window;
    const AppLocalizations& texts = AppLocalizations::of(&window);
    const struct {
        std::int64_t balance;
        std::set<std::string> owned;
        const char* line;
    } cases[] = {
        {0, {}, "Not enough for a shield yet · Aurora in 10 more"},
        {2, {}, "Not enough for a shield yet · Aurora in 8 more"},
        {3, {}, "Enough for 1 shield · Aurora in 7 more"},
        {12, {"frame_aurora"}, "Enough for 4 shields · Ember in 3 more"},
        {16, {"frame_ember"}, "Enough for 5 shields · Obsidian in 4 more"},
        {45, {}, "Enough for 15 shields · enough for Obsidian"},
        {20, {}, "Enough for 6 shields · enough for Obsidian"},
        {0,
         {"frame_aurora", "frame_ember", "frame_obsidian"},
         "Not enough for a shield yet · every frame is yours"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rewardsWhatItBuys(texts, c.balance, c.owned), QString::fromUtf8(c.line)) << c.balance;
    EXPECT_EQ(rewardsFrameName(texts, "frame_gold"), QStringLiteral("frame_gold"));
}

TEST(RewardsPanelRules, SheetPlacementGridColumnsAndHistoryCut) {
    const ContextSheetPlacement placement = rewardsSheetPlacement();
    const QRect narrow = contextSheetGeometry({719, 900}, 2000, placement);
    EXPECT_EQ(narrow.width(), 719);
    EXPECT_EQ(narrow.bottom(), 899);
    const QRect wide = contextSheetGeometry({720, 900}, 2000, placement);
    EXPECT_EQ(wide.width(), 720);
    EXPECT_EQ(wide.top(), (900 - wide.height()) / 2);
    const QRect huge = contextSheetGeometry({1600, 1200}, 2000, placement);
    EXPECT_EQ(huge.width(), 920);
    EXPECT_EQ(huge.left(), 340);
    EXPECT_EQ(huge.height(), 820);
    EXPECT_EQ(contextSheetGeometry({1600, 600}, 2000, placement).height(), int(600 * 0.92));

    for (auto [width, columns] : {std::pair{439, 1}, {440, 2}, {599, 2}, {600, 3}})
        EXPECT_EQ(frameShopColumns(width), columns) << width;

    std::vector<RewardTransactionRow> lines(12);
    const QDateTime start = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < 12; ++i) {
        lines[i].assetId = "crystal";
        lines[i].amount = i + 1;
        lines[i].createdAt = start.addSecs(i * 60);  // the last is the newest
    }
    const auto shown = rewardsPanelHistory(lines);
    ASSERT_EQ(shown.size(), 10u);
    EXPECT_EQ(shown.front().amount, 12);
    EXPECT_EQ(shown.back().amount, 3);
}

class RewardsPanelOnDisk : public ::testing::Test {
  protected:
    RewardsPanel* openPanel(std::shared_ptr<RewardsEnv> env = {}) {
        showRewardsPanel(&window, env ? env : account.env());
        settleEvents();
        auto* panel = window.findChild<RewardsPanel*>();
        EXPECT_NE(panel, nullptr);
        EXPECT_TRUE(spinUntil([panel] { return panel && panel->loadsFinished() > 0; }));
        settleEvents();
        return panel;
    }
    bool waitIdle(RewardsPanel* panel) {
        return spinUntil([panel] { return !panel->busy(); });
    }
    RewardsAccount account;
    RewardsWindow window;
};

TEST_F(RewardsPanelOnDisk, ABalanceOfZeroHintsAtEarningAndRefusesAShield) {
    RewardsPanel* panel = openPanel();
    ASSERT_TRUE(panel->snapshot());
    EXPECT_EQ(shownText(panel, "rewards-crystal-balance"), QStringLiteral("0"));
    EXPECT_EQ(shownText(panel, "rewards-crystal-buys"),
              QStringLiteral("Not enough for a shield yet · Aurora in 10 more"));
    EXPECT_FALSE(shownText(panel, "rewards-crystal-earn-hint").isEmpty());
    EXPECT_NE(panel->findChild<QWidget*>("rewards-crystal-earn-icon"), nullptr);
    EXPECT_EQ(shownText(panel, "rewards-empty-history"),
              QStringLiteral("Your crystal history will appear here."));
    // The shield button is enabled whatever the balance; the purchase then says why not.
    press(panel, "rewards-buy-shield");
    ASSERT_TRUE(waitIdle(panel));
    settleEvents();
    EXPECT_EQ(shownText(panel, "rewards-message-text"),
              QStringLiteral("You need more crystals for that purchase."));
    EXPECT_EQ(panel->findChild<TvButton*>("rewards-shield-toggle"), nullptr) << "no shield owned: no toggle";
}

TEST_F(RewardsPanelOnDisk, ShieldsAreBoughtEquippedAndUnequipped) {
    account.crystals(12);
    RewardsPanel* panel = openPanel();
    for (int i = 0; i < 3; ++i) {
        press(panel, "rewards-buy-shield");
        ASSERT_TRUE(waitIdle(panel));
        settleEvents();
    }
    EXPECT_FALSE(panel->message());
    EXPECT_EQ(panel->snapshot()->crystalBalance, 3);
    EXPECT_EQ(shownText(panel, "rewards-crystal-balance"), QStringLiteral("3"));
    const std::int64_t owned = panel->snapshot()->state.shieldsOwned;
    ASSERT_GE(owned, 3);  // a free gift shield may come on top
    const std::int64_t equippedBefore = panel->snapshot()->state.shieldsEquipped;
    auto* toggle = panel->findChild<TvButton*>("rewards-shield-toggle");
    ASSERT_NE(toggle, nullptr);
    if (equippedBefore > 0) {
        // Bring it to none equipped first.
        press(panel, "rewards-shield-toggle");
        ASSERT_TRUE(waitIdle(panel));
        settleEvents();
    }
    EXPECT_EQ(panel->snapshot()->state.shieldsEquipped, 0);
    EXPECT_EQ(panel->findChild<TvButton*>("rewards-shield-toggle")->config().label,
              QStringLiteral("Equip shield"));
    EXPECT_EQ(shownText(panel, "rewards-shield-state"),
              QStringLiteral("Not protected · %1 spare").arg(owned));
    // Equipping with three or more owned puts two on.
    press(panel, "rewards-shield-toggle");
    ASSERT_TRUE(waitIdle(panel));
    settleEvents();
    EXPECT_EQ(panel->snapshot()->state.shieldsEquipped, 2);
    EXPECT_EQ(shownText(panel, "rewards-shield-state"),
              QStringLiteral("Protected for 2 missed days · %1 spare").arg(owned - 2));
    EXPECT_EQ(panel->findChild<QWidget*>("rewards-shield-slot-0")->accessibleName(),
              QStringLiteral("Protected"));
    EXPECT_EQ(panel->findChild<QWidget*>("rewards-shield-slot-1")->accessibleName(),
              QStringLiteral("Protected"));
    EXPECT_EQ(panel->findChild<TvButton*>("rewards-shield-toggle")->config().label,
              QStringLiteral("Unequip shield"));
    press(panel, "rewards-shield-toggle");
    ASSERT_TRUE(waitIdle(panel));
    settleEvents();
    EXPECT_EQ(panel->snapshot()->state.shieldsEquipped, 0);
    // The history lists the crystal lines, newest first: the three purchases and the grant.
    const auto rows = panel->findChildren<RewardHistoryRow*>();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows.front()->label(), QStringLiteral("Streak Shield"));
    EXPECT_EQ(rows.front()->amountText(), QStringLiteral("-3 crystals"));
}

TEST_F(RewardsPanelOnDisk, FramesAreBoughtOnceAndEquippedInTheGrid) {
    account.crystals(25);
    RewardsPanel* panel = openPanel();
    panel->window()->resize(900, 820);
    settleEvents();
    for (const char* id : {"frame_aurora", "frame_ember", "frame_obsidian"})
        EXPECT_EQ(panel->findChild<TvButton*>(QStringLiteral("cosmetic-shop-action-") + id)->config().label,
                  QStringLiteral("Buy for %1").arg(cosmeticFrameById(id)->price));
    press(panel, "cosmetic-shop-action-frame_aurora");
    ASSERT_TRUE(waitIdle(panel));
    settleEvents();
    EXPECT_EQ(panel->snapshot()->crystalBalance, 15);
    EXPECT_TRUE(panel->snapshot()->ownedCosmeticIds.count("frame_aurora"));
    EXPECT_EQ(panel->findChild<TvButton*>("cosmetic-shop-action-frame_aurora")->config().label,
              QStringLiteral("Equip"));
    press(panel, "cosmetic-shop-action-frame_aurora");
    ASSERT_TRUE(waitIdle(panel));
    settleEvents();
    EXPECT_EQ(panel->snapshot()->state.equippedFrameId, std::optional<std::string>("frame_aurora"));
    EXPECT_EQ(panel->findChild<TvButton*>("cosmetic-shop-action-frame_aurora")->config().label,
              QStringLiteral("Unequip"));
    // Obsidian costs more than is left.
    press(panel, "cosmetic-shop-action-frame_obsidian");
    ASSERT_TRUE(waitIdle(panel));
    settleEvents();
    EXPECT_EQ(panel->message(),
              std::optional<QString>(QStringLiteral("You need more crystals for that purchase.")));
    // The next action that ends otherwise clears the notice.
    press(panel, "cosmetic-shop-action-frame_aurora");
    ASSERT_TRUE(waitIdle(panel));
    settleEvents();
    EXPECT_FALSE(panel->message());
    EXPECT_FALSE(panel->snapshot()->state.equippedFrameId);
    // Three cards on one row at the sheet's full width.
    QWidget* grid = panel->findChild<QWidget*>("rewards-frame-grid");
    ASSERT_NE(grid, nullptr);
    EXPECT_GE(grid->width(), 600);
    const QWidget* a = panel->findChild<QWidget*>("cosmetic-shop-frame_aurora");
    const QWidget* o = panel->findChild<QWidget*>("cosmetic-shop-frame_obsidian");
    EXPECT_EQ(a->y(), o->y());
    EXPECT_EQ(a->width(), (grid->width() - 24) / 3);
}

TEST_F(RewardsPanelOnDisk, APressDuringAnActionDoesNothingAndAFailedLoadOffersRetry) {
    // Every library the panel opens after the first waits for the test.
    auto held = std::make_shared<std::vector<std::shared_ptr<QPromise<std::shared_ptr<ErrorLibrary>>>>>();
    auto opens = std::make_shared<int>(0);
    auto failing = std::make_shared<bool>(true);
    auto env = account.env();
    RewardsAccount* acc = &account;
    env->openLibrary = [acc, held, opens, failing]() -> QFuture<std::shared_ptr<ErrorLibrary>> {
        ++*opens;
        if (*failing) {
            return QtFuture::makeExceptionalFuture<std::shared_ptr<ErrorLibrary>>(
                std::make_exception_ptr(std::runtime_error("disk gone")));
        }
        if (*opens <= 1) return acc->open();
        auto p = std::make_shared<QPromise<std::shared_ptr<ErrorLibrary>>>();
        p->start();
        held->push_back(p);
        return p->future();
    };
    RewardsPanel* panel = openPanel(env);
    EXPECT_TRUE(panel->loadFailed());
    EXPECT_FALSE(panel->snapshot());
    EXPECT_NE(panel->findChild<QWidget*>("rewards-load-error"), nullptr);
    *failing = false;
    *opens = 0;
    press(panel, "rewards-retry");
    ASSERT_TRUE(spinUntil([panel] { return panel->snapshot().has_value(); }));
    EXPECT_FALSE(panel->loadFailed());
    settleEvents();
    // The action's library is held: the panel is busy and ignores further presses.
    press(panel, "rewards-buy-shield");
    EXPECT_TRUE(panel->busy());
    const int opensWhileBusy = *opens;
    press(panel, "rewards-buy-shield");
    panel->findChild<TvButton*>("rewards-buy-shield")->click();
    EXPECT_EQ(*opens, opensWhileBusy);
    ASSERT_EQ(held->size(), 1u);
    held->front()->addResult(awaitResult(account.open()));
    held->front()->finish();
    // Its reload opens one more library, which the test also releases.
    ASSERT_TRUE(spinUntil([held] { return held->size() == 2; }));
    (*held)[1]->addResult(awaitResult(account.open()));
    (*held)[1]->finish();
    ASSERT_TRUE(waitIdle(panel));
    EXPECT_EQ(panel->message(),
              std::optional<QString>(QStringLiteral("You need more crystals for that purchase.")));
}

TEST_F(RewardsPanelOnDisk, CloseButtonEndsTheSheet) {
    QFuture<void> shown = showRewardsPanel(&window, account.env());
    ASSERT_TRUE(spinUntil([this] {
        auto* p = window.findChild<RewardsPanel*>();
        return p && p->loadsFinished() > 0;
    }));
    press(window.findChild<RewardsPanel*>(), "rewards-close");
    awaitResult(shown);
    settleEvents();
    EXPECT_EQ(window.findChild<RewardsPanel*>(), nullptr);
}

// ---- The XP history sheet.

class XpSheetOnDisk : public RewardsPanelOnDisk {
  protected:
    XpHistorySheet* openSheet() {
        showXpHistorySheet(&window, account.env(), QStringLiteral("fr-FR"));
        settleEvents();
        auto* sheet = window.findChild<XpHistorySheet*>();
        EXPECT_NE(sheet, nullptr);
        EXPECT_TRUE(spinUntil([sheet] { return sheet && (sheet->rows() || sheet->failed()); }));
        settleEvents();
        return sheet;
    }
};

TEST_F(XpSheetOnDisk, CrystalLinesOnlyShowTheEmptyBoxAtZero) {
    account.crystals(5);
    XpHistorySheet* sheet = openSheet();
    EXPECT_EQ(sheet->total(), 0);
    EXPECT_EQ(shownText(sheet, "xp-history-total"), QStringLiteral("0 XP"));
    EXPECT_EQ(shownText(sheet, "xp-history-next"), QStringLiteral("Next milestone: 50 XP"));
    EXPECT_EQ(shownText(sheet, "xp-milestone-to-go"), QStringLiteral("50 XP to go"));
    EXPECT_FALSE(shownText(sheet, "xp-history-empty").isEmpty());
    EXPECT_EQ(sheet->findChild<TvButton*>("xp-history-toggle"), nullptr);
}

TEST_F(XpSheetOnDisk, EightRowsShowWithoutAToggleAndNineFoldToEight) {
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-2);
    for (int i = 0; i < 8; ++i) account.line(kPathXpAsset, 10 + i, "session_completed", base.addSecs(i * 60));
    account.line(kPathXpAsset, 99, "session_completed", base.addSecs(600), "de-DE");  // another language
    XpHistorySheet* sheet = openSheet();
    EXPECT_EQ(sheet->findChildren<RewardHistoryRow*>().size(), 8);
    EXPECT_EQ(sheet->findChild<TvButton*>("xp-history-toggle"), nullptr);
    EXPECT_EQ(sheet->total(), 10 + 11 + 12 + 13 + 14 + 15 + 16 + 17);
    // Newest first.
    EXPECT_EQ(sheet->findChildren<RewardHistoryRow*>().front()->amountText(), QStringLiteral("+17 XP"));
    window.findChild<ContextSheet*>()->finish(std::nullopt);
    settleEvents();

    account.line(kPathXpAsset, 5, "path_lesson_completed", base.addSecs(900));
    sheet = openSheet();
    EXPECT_EQ(sheet->findChildren<RewardHistoryRow*>().size(), 8);
    auto* toggle = sheet->findChild<TvButton*>("xp-history-toggle");
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->config().label, QStringLiteral("Show all"));
    press(sheet, "xp-history-toggle");
    settleEvents();
    EXPECT_EQ(sheet->findChildren<RewardHistoryRow*>().size(), 9);
    EXPECT_EQ(sheet->findChild<TvButton*>("xp-history-toggle")->config().label, QStringLiteral("Back"));
}

TEST_F(XpSheetOnDisk, AFailedReadOffersRetry) {
    auto env = account.env();
    auto fail = std::make_shared<bool>(true);
    RewardsAccount* acc = &account;
    env->openLibrary = [acc, fail]() -> QFuture<std::shared_ptr<ErrorLibrary>> {
        if (*fail)
            return QtFuture::makeExceptionalFuture<std::shared_ptr<ErrorLibrary>>(
                std::make_exception_ptr(std::runtime_error("disk gone")));
        return acc->open();
    };
    showXpHistorySheet(&window, env, QStringLiteral("fr-FR"));
    auto* sheet = window.findChild<XpHistorySheet*>();
    ASSERT_TRUE(spinUntil([sheet] { return sheet->failed(); }));
    settleEvents();
    EXPECT_NE(sheet->findChild<QWidget*>("xp-history-error"), nullptr);
    *fail = false;
    press(sheet, "xp-history-retry");
    ASSERT_TRUE(spinUntil([sheet] { return sheet->rows().has_value(); }));
    EXPECT_FALSE(sheet->failed());
}

}  // namespace
}  // namespace tarvello::app
