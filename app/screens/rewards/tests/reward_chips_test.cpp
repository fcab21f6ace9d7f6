// The wallet chip, the language status chip and their row on real widgets over a real
// learner database.
#include "rewards_fixture.hpp"

#include "screens/context/active_workspace_chip.hpp"
#include "screens/rewards/reward_chips.hpp"
#include "screens/rewards/rewards_panel.hpp"
#include "screens/rewards/xp_history_sheet.hpp"
#include "services/rewards/economy_service.hpp"
#include "widgets/tv_button.hpp"

#include <QPromise>
#include <QTest>

#include <ctime>

namespace tarvello::app {
namespace {

using namespace rewards_testing;

TEST(LanguageStatusChipText, CountsDays) {
    RewardsWindow window;
    const AppLocalizations& texts = AppLocalizations::of(&window);
    for (auto [streak, text] : {std::pair<std::optional<int>, const char*>{1, "1 day"},
                                {0, "0 days"},
                                {2, "2 days"},
                                {std::nullopt, "—"}})
        EXPECT_EQ(languageStatusStreakText(texts, streak), QString::fromUtf8(text));
}

// Reads in flight hold the learner database: a test ends only once they are back.
void settleWallet(CrystalWalletChip* chip) {
    EXPECT_TRUE(spinUntil([chip] { return chip->refreshesFinished() == chip->refreshesStarted(); }));
    settleEvents();
}
// Here the generation serves as the count of refreshes started, so the settled count has to catch
// up with it, superseded refreshes included.
void settleStatus(LanguageStatusChip* chip) {
    EXPECT_TRUE(spinUntil([chip] { return chip->refreshesSettled() == chip->generation(); }));
    settleEvents();
}

class ChipsOnDisk : public ::testing::Test {
  protected:
    RewardsAccount account;
    RewardsWindow window{{390, 844}};
};

TEST_F(ChipsOnDisk, TheWalletShowsADashThenTheBalanceAndFollowsTheEconomy) {
    account.crystals(1234);
    Notifier<std::int64_t> revision{0};
    auto env = account.env();
    env->economyRevision = &revision;
    // The first read waits for the test.
    auto first = std::make_shared<QPromise<std::shared_ptr<ErrorLibrary>>>();
    first->start();
    auto opened = std::make_shared<int>(0);
    RewardsAccount* acc = &account;
    // The first opening gets the held future, so the chip stays in its loading state for as long
    // as the test likes; the second and later ones open the real database, which the refresh after
    // the revision change needs.
    env->openLibrary = [acc, first, opened]() -> QFuture<std::shared_ptr<ErrorLibrary>> {
        return ++*opened == 1 ? first->future() : acc->open();
    };
    auto* chip = new CrystalWalletChip(env, false, &window);
    settleEvents();
    EXPECT_EQ(chip->balanceText(), QStringLiteral("—"));
    first->addResult(awaitResult(account.open()));
    first->finish();
    ASSERT_TRUE(spinUntil([chip] { return !chip->loading(); }));
    EXPECT_EQ(chip->balanceText(), QStringLiteral("1234"));
    EXPECT_EQ(chip->toolTip(), QStringLiteral("Account crystal wallet"));
    // A change elsewhere raises the revision; the chip reads again without being told more.
    account.crystals(6);
    // The line is written before the revision moves, because the move starts the read: 1234 + 6
    // gives 1240, whereas the other order could read 1234 again.
    revision.set(1);
    ASSERT_TRUE(spinUntil([chip] { return chip->balance() == 1240; }));
    settleWallet(chip);
}

TEST_F(ChipsOnDisk, TappingTheWalletOpensThePanelWhoseShieldLowersTheChip) {
    account.crystals(10);
    auto* chip = new CrystalWalletChip(account.env(), false, &window);
    // No layout places this chip, so it needs a size and to be shown before a click can land on
    // it.
    chip->resize(chip->sizeHint());
    chip->show();
    ASSERT_TRUE(spinUntil([chip] { return !chip->loading(); }));
    EXPECT_EQ(chip->balance(), 10);
    QTest::mouseClick(chip, Qt::LeftButton);
    RewardsPanel* panel = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        panel = window.findChild<RewardsPanel*>();
        return panel && panel->snapshot();
    }));
    settleEvents();
    auto* buy = panel->findChild<TvButton*>("rewards-buy-shield");
    QTest::mouseClick(buy, Qt::LeftButton, {}, buy->rect().center());
    // A shield costs 3, so 10 falls to 7. The chip and the panel finish on their own, hence the
    // separate waits before the test may end.
    ASSERT_TRUE(spinUntil([chip] { return chip->balance() == 7; }));
    ASSERT_TRUE(spinUntil([panel] { return !panel->busy(); }));
    settleWallet(chip);
}

TEST_F(ChipsOnDisk, TheLanguageChipLoadsReadsAndOpensItsSheets) {
    account.line(kPathXpAsset, 75, "session_completed", QDateTime::currentDateTimeUtc().addSecs(-60));
    auto* row = new MobileLanguageStatusRow(account.env(), {}, &window);
    row->resize(370, row->sizeHint().height());
    row->show();
    LanguageStatusChip* chip = row->statusChip();
    // Nothing has run the event loop since the row was built, so no answer has been shown yet and
    // both figures are dashes.
    EXPECT_EQ(chip->xpText(), QStringLiteral("— XP"));
    EXPECT_EQ(chip->streakText(), QStringLiteral("—"));
    ASSERT_TRUE(spinUntil([chip] { return !chip->xpLoading(); }));
    EXPECT_EQ(chip->xpText(), QStringLiteral("75 XP"));
    EXPECT_EQ(chip->streakText(), QStringLiteral("0 days"));
    settleEvents();
    // The row stretches both chips to one height.
    EXPECT_EQ(row->walletChip()->height(), chip->height());
    auto* xp = chip->findChild<QWidget*>("language-status-xp");
    ASSERT_NE(xp, nullptr);
    QTest::mouseClick(xp, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([this] {
        auto* sheet = window.findChild<XpHistorySheet*>();
        return sheet && sheet->rows();
    }));
    auto* streak = chip->findChild<QWidget*>("language-status-streak");
    ASSERT_NE(streak, nullptr);
    QTest::mouseClick(streak, Qt::LeftButton);
    RewardsPanel* panel = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        panel = window.findChild<RewardsPanel*>();
        return panel && panel->loadsFinished() > 0;
    }));
    settleStatus(chip);
    settleWallet(row->walletChip());
}

// The store is switched three times with no event handled between, so answers for the earlier
// pairs may still come after the last switch. The de-DE lines give 300; es-ES has no line, and its
// answer taken for the current one would displace the 300.
TEST_F(ChipsOnDisk, TwoQuickPairSwitchesShowOnlyTheSecondPairsNumbers) {
    const QDateTime at = QDateTime::currentDateTimeUtc().addSecs(-60);
    account.line(kPathXpAsset, 40, "session_completed", at, "fr-FR");
    account.line(kPathXpAsset, 300, "session_completed", at, "de-DE");
    auto* chip = new LanguageStatusChip(account.env(), {}, &window);
    ASSERT_TRUE(spinUntil([chip] { return !chip->xpLoading(); }));
    EXPECT_EQ(chip->xp(), 40);
    account.store->setL2Language(QStringLiteral("de-DE"));
    account.store->setL2Language(QStringLiteral("es-ES"));
    account.store->setL2Language(QStringLiteral("de-DE"));
    const int last = chip->generation();
    ASSERT_TRUE(spinUntil([chip] { return chip->xp() == 300; }));
    settleEvents();
    // An unchanged generation shows that the 300 stands under the last switch's refresh, with none
    // started since.
    EXPECT_EQ(chip->generation(), last);
    EXPECT_EQ(chip->xp(), 300);
    settleStatus(chip);
}

TEST_F(ChipsOnDisk, TheMidnightTimerFiresOneSecondAfterLocalMidnight) {
    const QByteArray oldTz = qgetenv("TZ");
    // Local midnight depends on the process's time zone, so Berlin is forced before the chip is
    // built, and tzset() makes the C library take the new value.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    // 23:59:59.5 in Berlin.
    FakeClock clock(
        QDateTime(QDate(2026, 12, 17), QTime(23, 59, 59, 500), QTimeZone("Europe/Berlin")).toUTC());
    auto env = account.env();
    env->clock = &clock;
    auto* chip = new LanguageStatusChip(env, {}, &window);
    ASSERT_TRUE(spinUntil([chip] { return !chip->xpLoading(); }));
    const int before = chip->generation();
    // From 23:59:59.500 to 00:00:01.000 is 1500 ms: after 1499 nothing has fired, and one more
    // millisecond starts exactly one refresh.
    clock.advance(1499);
    EXPECT_EQ(chip->generation(), before);
    clock.advance(1);
    EXPECT_EQ(chip->generation(), before + 1);
    // The next one is set for the following midnight.
    clock.advance(24 * 3600 * 1000 - 1);
    EXPECT_EQ(chip->generation(), before + 1);
    clock.advance(1);
    EXPECT_EQ(chip->generation(), before + 2);
    // A return to the foreground refreshes at once.
    chip->returnedToForeground();
    EXPECT_EQ(chip->generation(), before + 3);
    settleStatus(chip);
    // The window owns the chip and outlives this function, while the chip's clock is a local, so
    // the chip has to go first.
    delete chip;
    if (oldTz.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();
}

TEST_F(ChipsOnDisk, TheSidebarCardWearsTheFrameEquippedForItsLanguage) {
    account.crystals(15);
    {
        // Done through a separate library, closed before the chip is built, so the chip can learn
        // of the frame only from what was stored. The 15 crystals are just enough for Ember.
        std::shared_ptr<ErrorLibrary> lib = awaitResult(account.open());
        EconomyService economy(*lib, account.account, "fr-FR", std::string("fr-fr"));
        ASSERT_EQ(awaitResult(economy.buyCosmetic("frame_ember")), SpendAttempt::inserted);
        awaitResult(economy.setEquippedFrame(std::string("frame_ember")));
        awaitResult(lib->close());
    }
    Notifier<std::int64_t> revision{0};
    ActiveWorkspaceChip::Config c;
    c.store = account.store.get();
    c.account = &account.account;
    c.openLibrary = [this] { return account.open(); };
    c.economyRevision = &revision;
    auto* chip = new ActiveWorkspaceChip(std::move(c), &window);
    ASSERT_TRUE(spinUntil([chip] { return chip->equippedFrame().has_value(); }));
    EXPECT_EQ(chip->equippedFrame(), std::optional<std::string>("frame_ember"));
    // Unequipped elsewhere: the economy revision brings the plain card back.
    {
        std::shared_ptr<ErrorLibrary> lib = awaitResult(account.open());
        EconomyService economy(*lib, account.account, "fr-FR", std::string("fr-fr"));
        awaitResult(economy.setEquippedFrame(std::nullopt));
        awaitResult(lib->close());
    }
    // Raised after the write has finished, since the raise is what makes the chip look again.
    revision.set(1);
    ASSERT_TRUE(spinUntil([chip] { return !chip->equippedFrame().has_value(); }));
    settleEvents();
    // The chip was given a pointer to the local `revision` and its parent window lives longer, so
    // it is deleted by hand.
    delete chip;
    settleEvents();
}

}  // namespace
}  // namespace tarvello::app
