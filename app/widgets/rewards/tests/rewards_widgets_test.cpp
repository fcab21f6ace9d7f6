// The rewards' shared views on real widgets in a themed window with the English catalogue.
#include "l10n/localization.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/rewards/language_card_frames.hpp"
#include "widgets/rewards/reward_colors.hpp"
#include "widgets/rewards/reward_history.hpp"
#include "widgets/rewards/xp_milestones.hpp"
#include "widgets/scopes/app_scopes.hpp"
#include "widgets/tv_text.hpp"

#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>
#include "util/core/typed_children.hpp"

namespace tarvello::app {
namespace {

class RewardsWidgetWindow final : public QWidget {
  public:
    RewardsWidgetWindow() : scopes_(this, AppLocale::fromTag(u"en"), {.mode = tokens::ThemeMode::light}) {
        setAttribute(Qt::WA_DontShowOnScreen, true);
        resize(480, 400);
        show();
    }

  private:
    AppScopes scopes_;
};

TEST(XpMilestones, PlacesATotalOnTheLadder) {
    struct Case {
        std::int64_t total;
        std::int64_t clamped;
        std::size_t reached;
        std::optional<std::int64_t> next;
        double fraction;
        double fillRungs;
    };
    const Case cases[] = {
        {0, 0, 0, 50, 0.0, 0.0},
        {-40, 0, 0, 50, 0.0, 0.0},
        {25, 25, 0, 50, 0.5, 0.25},
        {50, 50, 1, 100, 0.0, 0.0},
        {75, 75, 1, 100, 0.5, 0.5},
        {3499, 3499, 6, 3500, 1499.0 / 1500, 5 + 1499.0 / 1500},
        {19999, 19999, 10, 20000, 7999.0 / 8000, 9 + 7999.0 / 8000},
        {20000, 20000, 11, std::nullopt, 1.0, 10.0},
        {999999, 999999, 11, std::nullopt, 1.0, 10.0},
    };
    for (const Case& c : cases) {
        const XpMilestoneProgress p = xpMilestoneProgress(c.total);
        EXPECT_EQ(p.totalXp, c.clamped) << c.total;
        EXPECT_EQ(p.reached.size(), c.reached) << c.total;
        EXPECT_EQ(p.next, c.next) << c.total;
        EXPECT_DOUBLE_EQ(p.fraction, c.fraction) << c.total;
        EXPECT_DOUBLE_EQ(xpLadderFillRungs(p), c.fillRungs) << c.total;
        EXPECT_TRUE(std::is_sorted(p.reached.begin(), p.reached.end()));
    }
    EXPECT_EQ(xpMilestoneShortLabel(500), QStringLiteral("500"));
    EXPECT_EQ(xpMilestoneShortLabel(3500), QStringLiteral("3.5k"));
    EXPECT_EQ(xpMilestoneShortLabel(12000), QStringLiteral("12k"));
}

TEST(XpMilestones, TheLadderKeysItsRungsAndSaysWhatIsToGo) {
    RewardsWidgetWindow window;
    auto* zero = new XpMilestoneLadder(xpMilestoneProgress(0), &window);
    zero->resize(440, 90);
    zero->show();
    QCoreApplication::processEvents();
    for (std::int64_t value : kXpMilestones)
        EXPECT_NE(zero->findChild<QWidget*>(QStringLiteral("xp-milestone-%1").arg(value)), nullptr) << value;
    auto* toGo = childOfType<TvText>(zero, QStringLiteral("xp-milestone-to-go"));
    ASSERT_NE(toGo, nullptr);
    EXPECT_EQ(toGo->shownText(), QStringLiteral("50 XP to go"));
    EXPECT_DOUBLE_EQ(zero->filledWidth(), 0.0);

    auto* mid = new XpMilestoneLadder(xpMilestoneProgress(75), &window);
    mid->resize(440, 90);
    mid->show();
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(mid->filledWidth(), 440.0 / 11 * 0.5);
    EXPECT_EQ(childOfType<TvText>(mid, QStringLiteral("xp-milestone-to-go"))->shownText(),
              QStringLiteral("25 XP to go"));

    auto* top = new XpMilestoneLadder(xpMilestoneProgress(20000), &window);
    EXPECT_EQ(top->findChild<QWidget*>(QStringLiteral("xp-milestone-to-go")), nullptr);
}

TEST(RewardHistory, EveryReasonHasItsLabelAndIcon) {
    RewardsWidgetWindow window;
    const AppLocalizations& texts = AppLocalizations::of(&window);
    struct Case {
        const char* reason;
        const char* label;
        TvIcon icon;
    };
    const Case cases[] = {
        {"session_completed", "Practice completed", TvIcon::graphicEq},
        {"first_session_today", "First practice today", TvIcon::graphicEq},
        {"daily_goal_reached", "Daily goal reached", TvIcon::today},
        {"daily_goal_completed", "Daily goal reached", TvIcon::today},
        {"daily_plan_completed", "Daily plan completed", TvIcon::today},
        {"path_stage_completed", "Stage completed", TvIcon::route},
        {"path_lesson_completed", "Lesson completed", TvIcon::route},
        {"challenge_won", "Challenge completed", TvIcon::flag},
        {"challenge_completed", "Challenge completed", TvIcon::flag},
        {"challenge_stake", "Reward purchase", TvIcon::flag},
        {"streak_shield_gift", "Streak Shield", TvIcon::shieldOutlined},
        {"streak_shield_purchase", "Streak Shield", TvIcon::shieldOutlined},
        {"cosmetic_purchase", "Card customization", TvIcon::autoAwesome},
        {"purchase", "Reward purchase", TvIcon::stars},
        {"Purchase", "Practice reward", TvIcon::stars},
        {"something_new", "Practice reward", TvIcon::stars},
        {"", "Practice reward", TvIcon::stars},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rewardHistoryReasonLabel(texts, c.reason), QString::fromLatin1(c.label)) << c.reason;
        EXPECT_EQ(rewardHistoryIcon(c.reason), c.icon) << c.reason;
    }
}

RewardTransactionRow ledgerLine(const char* asset, std::int64_t amount, const char* reason,
                                QDateTime at = QDateTime::currentDateTimeUtc()) {
    RewardTransactionRow r;
    r.l2Code = "fr-FR";
    r.assetId = asset;
    r.amount = amount;
    r.reason = reason;
    r.sourceEventId = "e";
    r.createdAt = at;
    return r;
}

TEST(RewardHistory, RowsSignTheirAmountsAndColourGrantsAndSpends) {
    RewardsWidgetWindow window;
    struct Case {
        RewardTransactionRow line;
        const char* amount;
        bool positive;
    };
    const Case cases[] = {
        {ledgerLine("path_xp", 0, "session_completed"), "+0 XP", true},
        {ledgerLine("path_xp", 25, "session_completed"), "+25 XP", true},
        {ledgerLine("crystal", 0, "daily_goal_reached"), "+0 crystals", true},
        {ledgerLine("crystal", 1, "daily_goal_reached"), "+1 crystal", true},
        {ledgerLine("crystal", -3, "streak_shield_purchase"), "-3 crystals", false},
        {ledgerLine("crystal", 1500, "challenge_won"), "+1.5K crystals", true},
        {ledgerLine("streak_shield", 1, "streak_shield_gift"), "+1 streak_shield", true},
    };
    for (const Case& c : cases) {
        RewardHistoryRow row(c.line, true, &window);
        EXPECT_EQ(row.amountText(), QString::fromLatin1(c.amount)) << c.amount;
        EXPECT_EQ(row.positive(), c.positive) << c.amount;
        EXPECT_EQ(row.accent(), c.positive ? kRewardGreen : kRewardAmber) << c.amount;
        auto* amount = childOfType<TvText>(&row, QStringLiteral("reward-history-amount"));
        ASSERT_NE(amount, nullptr);
        EXPECT_EQ(amount->accessibleName(), row.amountText());
        // A spend's amount is in the normal text colour, a grant's in green.
        EXPECT_EQ(amount->currentColor().rgba() == kRewardGreen, c.positive) << c.amount;
    }
    // The compact form of the panel is tighter than the sheet's.
    RewardHistoryRow compact(cases[0].line, true, &window), full(cases[0].line, false, &window);
    EXPECT_LT(compact.sizeHint().height(), full.sizeHint().height());
}

TEST(RewardHistory, ALineIsDatedByTheLearnersLocalDay) {
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "Pacific/Auckland");
    tzset();
    // 23:30 UTC on 14 December is already 15 December in Auckland.
    const QDateTime late(QDate(2026, 12, 14), QTime(23, 30), QTimeZone::utc());
    EXPECT_EQ(rewardHistoryDate(QStringLiteral("en"), late), QStringLiteral("Dec 15"));
    qputenv("TZ", "America/New_York");
    tzset();
    EXPECT_EQ(rewardHistoryDate(QStringLiteral("en"), late), QStringLiteral("Dec 14"));
    EXPECT_EQ(rewardHistoryDate(QStringLiteral("de"), late), QStringLiteral("14. Dez."));
    if (oldTz.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();
}

TEST(LanguageXpProgressView, ShowsTheClampedTotalAndTheNextMilestone) {
    RewardsWidgetWindow window;
    struct Case {
        std::int64_t xp;
        const char* text;
        const char* caption;
        double fraction;
    };
    const Case cases[] = {
        {-12, "0 XP", "Next milestone: 50 XP", 0.0},
        {75, "75 XP", "Next milestone: 100 XP", 0.5},
        {20000, "20000 XP", "All published milestones reached", 1.0},
    };
    for (const Case& c : cases) {
        LanguageXpProgress view({.xp = c.xp, .workspaceId = QStringLiteral("fr-fr")}, &window);
        EXPECT_EQ(view.text(), QString::fromLatin1(c.text));
        EXPECT_EQ(view.caption(), QString::fromLatin1(c.caption));
        auto* bar = view.findChild<XpProgressBar*>();
        ASSERT_NE(bar, nullptr);
        EXPECT_DOUBLE_EQ(bar->fraction(), c.fraction);
        EXPECT_EQ(bar->accessibleName(), QStringLiteral("Path XP"));
        EXPECT_TRUE(view.objectName().isEmpty()) << "not tappable: no key";
    }
    int taps = 0;
    auto* tappable = new LanguageXpProgress(
        {.xp = 10, .workspaceId = QStringLiteral("fr-fr"), .onTap = [&taps] { ++taps; }}, &window);
    tappable->resize(200, 60);
    tappable->show();
    EXPECT_EQ(tappable->objectName(), QStringLiteral("language-xp-fr-fr"));
    QTest::mouseClick(tappable, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
}

TEST(LanguageCardFrames, OnlyCatalogueIdsHaveAStyleAndAStyleIgnoresSelection) {
    const tokens::TvColorScheme& scheme = tokens::tvColorSchemeLight();
    const QColor base = QColor::fromRgba(scheme.surfaceContainerLow);
    for (const char* id : {"frame_aurora", "frame_ember", "frame_obsidian"}) {
        const auto style = languageCardFrameStyle(std::string(id));
        ASSERT_TRUE(style) << id;
        EXPECT_EQ(style->borderWidth, 2);
        const LanguageCardDecoration on = languageCardDecoration(true, scheme, base, std::string(id));
        EXPECT_EQ(on, languageCardDecoration(false, scheme, base, std::string(id))) << id;
        EXPECT_EQ(on.border, style->border);
        EXPECT_EQ(on.gradientStart, style->tint);
        EXPECT_EQ(on.shadow, style->glow);
        EXPECT_EQ(on.fill, base);
    }
    for (const std::optional<std::string>& id :
         {std::optional<std::string>(), std::optional<std::string>(""),
          std::optional<std::string>("FRAME_AURORA"), std::optional<std::string>("Frame_Ember"),
          std::optional<std::string>("frame_gold")}) {
        EXPECT_FALSE(languageCardFrameStyle(id)) << id.value_or("(none)");
        for (bool selected : {true, false}) {
            const LanguageCardDecoration d = languageCardDecoration(selected, scheme, base, id);
            EXPECT_EQ(d.borderWidth, 1);
            EXPECT_FALSE(d.gradientStart);
            EXPECT_FALSE(d.shadow);
            EXPECT_EQ(d.border,
                      selected ? QColor::fromRgba(kRewardMint) : QColor::fromRgba(scheme.outlineVariant));
        }
    }
}

TEST(LanguageCardFrames, APreviewIsFramedAndMarksTheEquippedFrame) {
    RewardsWidgetWindow window;
    LanguageCardFramePreview ember({.frameId = "frame_ember",
                                    .languageCode = QStringLiteral("fr-FR"),
                                    .displayName = QStringLiteral("Français (FR)"),
                                    .shortLabel = QStringLiteral("FR"),
                                    .equipped = true},
                                   &window);
    EXPECT_EQ(ember.decoration().radius, 12);
    EXPECT_EQ(ember.decoration().borderWidth, 2);
    ASSERT_NE(ember.equippedMark(), nullptr);
    EXPECT_EQ(ember.maximumWidth(), 220);
    EXPECT_EQ(ember.height(), 112);
    LanguageCardFramePreview unknown({.frameId = "frame_gone", .equipped = true}, &window);
    EXPECT_EQ(unknown.decoration().borderWidth, 1);
    EXPECT_FALSE(unknown.decoration().shadow);
    ASSERT_NE(unknown.equippedMark(), nullptr);
    LanguageCardFramePreview notEquipped({.frameId = "frame_aurora"}, &window);
    EXPECT_EQ(notEquipped.equippedMark(), nullptr);
}

}  // namespace
}  // namespace tarvello::app
