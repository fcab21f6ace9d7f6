// The rewards views, light and dark, into <build>/gallery/rewards/<name>-<theme>-<width>.png:
// the panel at a balance of 0 and with everything owned, the XP sheet at 0, mid-ladder and
// at the top, every frame preview, the history rows of each reason, and the chips.
#include "rewards_fixture.hpp"

#include "screens/rewards/reward_chips.hpp"
#include "screens/rewards/rewards_panel.hpp"
#include "screens/rewards/xp_history_sheet.hpp"
#include "tv_design_tokens/gallery_stage.hpp"
#include "widgets/context/context_sheet.hpp"
#include "widgets/rewards/language_card_frames.hpp"
#include "widgets/rewards/reward_history.hpp"
#include "widgets/tv_button.hpp"

#include <QDir>
#include <QGridLayout>
#include <QTest>
#include <QVBoxLayout>

namespace tarvello::app {
namespace {

using namespace rewards_testing;

// Mode and width go into the name, giving files such as "panel-balance-0-dark-390.png"; a second
// shot with the same name, mode and width would replace the earlier picture.
void saveRewardsShot(QWidget& window, const QString& name, tokens::ThemeMode mode) {
    const QString dir = tokens::galleryDirFor(QStringLiteral("rewards"));
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(QStringLiteral("%1-%2-%3.png")
                                                .arg(name, mode == tokens::ThemeMode::dark ? "dark" : "light")
                                                .arg(window.width()));
    EXPECT_TRUE(window.grab().save(path)) << path.toStdString();
}

const tokens::ThemeMode kModes[] = {tokens::ThemeMode::light, tokens::ThemeMode::dark};

class RewardsGallery : public ::testing::Test {
  protected:
    // The panel over the account as it stands, wide and narrow, light and dark.
    void shootPanel(const QString& name) {
        for (tokens::ThemeMode mode : kModes) {
            for (QSize size : {QSize(1100, 900), QSize(390, 844)}) {
                // A fresh window for each combination, so no sheet or theme is carried over; it
                // takes the panel with it at the end of the turn.
                RewardsWindow window(size, mode);
                // The returned future completes only when the sheet closes, so it is dropped and
                // the loaded snapshot is awaited instead.
                showRewardsPanel(&window, account.env());
                ASSERT_TRUE(spinUntil([&] {
                    auto* p = window.findChild<RewardsPanel*>();
                    return p && p->snapshot();
                }));
                settleEvents();
                saveRewardsShot(window, name, mode);
            }
        }
    }
    // One account serves a whole test, so ledger lines, purchases and equipment add up from one
    // picture to the next.
    RewardsAccount account;
};

TEST_F(RewardsGallery, PanelAtZeroAndWithEverythingOwned) {
    // Has to come first, while the ledger is empty and nothing is owned.
    shootPanel(QStringLiteral("panel-balance-0"));
    // Everything owned: three frames bought, one equipped, shields bought and equipped.
    account.crystals(60);
    {
        RewardsWindow window;
        showRewardsPanel(&window, account.env());
        // Looked up without waiting, as the panel exists once the call above returns; its snapshot
        // comes later.
        auto* panel = window.findChild<RewardsPanel*>();
        ASSERT_TRUE(spinUntil([panel] { return panel->snapshot().has_value(); }));
        // Events are settled and the button looked up anew for each step, since the panel rebuilds
        // its content after an action and an earlier pointer may be to a deleted button. Waiting
        // for busy to end keeps one purchase from overlapping the next.
        auto act = [&](const char* key) {
            settleEvents();
            auto* b = panel->findChild<TvButton*>(QString::fromLatin1(key));
            ASSERT_NE(b, nullptr) << key;
            b->click();
            ASSERT_TRUE(spinUntil([panel] { return !panel->busy(); }));
        };
        // Ember appears twice because the same button first buys a frame and, once it is owned,
        // equips it; Aurora and Obsidian are bought and left off.
        for (const char* key : {"cosmetic-shop-action-frame_aurora", "cosmetic-shop-action-frame_ember",
                                "cosmetic-shop-action-frame_obsidian", "cosmetic-shop-action-frame_ember",
                                "rewards-buy-shield", "rewards-buy-shield"})
            act(key);
        // Pressed only when no shield is equipped, as a toggle would otherwise undo the state the
        // picture needs.
        if (panel->snapshot()->state.shieldsEquipped == 0) act("rewards-shield-toggle");
    }
    shootPanel(QStringLiteral("panel-everything-owned"));
}

TEST_F(RewardsGallery, XpSheetAtZeroMidLadderAndTheTop) {
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-3);
    // Each step adds to the ones before it: the sheet stands at 0, then at 40 + 60 + 1400 + 25 +
    // 75 = 1600, then at 1600 + 19000 = 20600 XP.
    const struct {
        const char* name;
        std::vector<std::pair<std::int64_t, const char*>> lines;
    } steps[] = {
        {"xp-sheet-0", {}},
        {"xp-sheet-mid",
         {{40, "session_completed"},
          {60, "path_lesson_completed"},
          {1400, "path_stage_completed"},
          {25, "first_session_today"},
          {75, "daily_plan_completed"}}},
        {"xp-sheet-top", {{19000, "path_stage_completed"}}},
    };
    // Runs on across the steps, so each line is a minute later than the one before: the five
    // middle ones fall 1 to 5 minutes after `base`, the last at 6.
    int minute = 0;
    for (const auto& step : steps) {
        for (const auto& [amount, reason] : step.lines)
            account.line(kPathXpAsset, amount, reason, base.addSecs(60 * ++minute));
        for (tokens::ThemeMode mode : kModes) {
            for (QSize size : {QSize(1100, 900), QSize(390, 844)}) {
                RewardsWindow window(size, mode);
                showXpHistorySheet(&window, account.env(), QStringLiteral("fr-FR"));
                ASSERT_TRUE(spinUntil([&] {
                    auto* s = window.findChild<XpHistorySheet*>();
                    return s && s->rows();
                }));
                settleEvents();
                saveRewardsShot(window, QString::fromLatin1(step.name), mode);
            }
        }
    }
}

TEST_F(RewardsGallery, FramePreviewsHistoryRowsAndChips) {
    const QDateTime at = QDateTime::currentDateTimeUtc().addDays(-1);
    // These rows go straight into widgets and never reach the ledger, so amounts and reasons can
    // be chosen freely, such as spends with a minus sign or a made-up reason with an amount of 0.
    const struct {
        const char* asset;
        std::int64_t amount;
        const char* reason;
    } rows[] = {
        {"path_xp", 25, "session_completed"},       {"path_xp", 10, "first_session_today"},
        {"crystal", 1, "daily_goal_reached"},       {"crystal", 2, "daily_goal_completed"},
        {"path_xp", 40, "daily_plan_completed"},    {"path_xp", 120, "path_stage_completed"},
        {"path_xp", 30, "path_lesson_completed"},   {"crystal", 12, "challenge_won"},
        {"crystal", 8, "challenge_completed"},      {"crystal", -5, "challenge_stake"},
        {"streak_shield", 1, "streak_shield_gift"}, {"crystal", -3, "streak_shield_purchase"},
        {"crystal", -15, "cosmetic_purchase"},      {"crystal", -4, "purchase"},
        {"path_xp", 0, "something_else"},
    };
    account.crystals(1234);
    for (tokens::ThemeMode mode : kModes) {
        RewardsWindow window({520, 1500}, mode);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(8);
        auto* previews = new QGridLayout;
        // Counts previews two to a row, plain on the left and equipped on the right: Obsidian
        // equipped is i = 5, so row 2, column 1. It is raised after addWidget() has used it.
        int i = 0;
        for (const char* id : {"frame_aurora", "frame_ember", "frame_obsidian", "frame_unknown"})
            for (bool equipped : {false, true})
                previews->addWidget(
                    new LanguageCardFramePreview({.frameId = id,
                                                  .languageCode = QStringLiteral("fr-FR"),
                                                  .displayName = QStringLiteral("Français (FR)"),
                                                  .shortLabel = QStringLiteral("FR"),
                                                  .equipped = equipped},
                                                 &window),
                    i / 2, i % 2),
                    ++i;
        column->addLayout(previews);
        for (const auto& r : rows) {
            RewardTransactionRow line;
            line.assetId = r.asset;
            line.amount = r.amount;
            line.reason = r.reason;
            line.createdAt = at;
            column->addWidget(new RewardHistoryRow(line, true, &window));
        }
        auto* wallet = new CrystalWalletChip(account.env(), false, &window);
        column->addWidget(wallet, 0, Qt::AlignLeft);
        auto* mobile = new MobileLanguageStatusRow(account.env(), {}, &window);
        column->addWidget(mobile);
        column->addStretch(1);
        // The chips read the database on their own and show dashes until then, so the picture
        // waits for both.
        ASSERT_TRUE(spinUntil([&] { return !wallet->loading() && !mobile->statusChip()->xpLoading(); }));
        settleEvents();
        saveRewardsShot(window, QStringLiteral("frames-rows-chips"), mode);
    }
}

}  // namespace
}  // namespace tarvello::app
