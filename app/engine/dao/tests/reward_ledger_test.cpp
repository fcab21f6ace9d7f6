#include "dao_fixture.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/dao/practice_calendar.hpp"
#include "engine/dao/reward_dao.hpp"
#include "util/account/active_account.hpp"
#include "zone_support.hpp"

namespace tarvello::app::testing {
namespace {

class LedgerTest : public DaoTest {
  protected:
    RewardDao& dao() { return db_->lazyDao<RewardDao>(); }
    // A crystal grant of `amount` for `event`, in French of workspace fr-fr unless changed.
    LedgerEntry entry(std::int64_t amount, const std::string& event) const {
        return {.accountId = "acc",
                .amount = amount,
                .assetId = kCrystalAsset,
                .economyVersion = 2,
                .l2Code = "fr-FR",
                .at = QDateTime::fromMSecsSinceEpoch(now_, QTimeZone::utc()),
                .reason = "lesson_complete",
                .sourceEventId = event,
                .sourceId = "lesson-1",
                .sourceType = "lesson",
                .workspaceId = std::string("fr-fr")};
    }
    bool grant(const LedgerEntry& e) { return await(dao().insertGrant(e)); }
    std::int64_t balance(const std::string& account = "acc") {
        return await(dao().accountCrystalBalance(account));
    }
    void softDelete(const std::string& event) {
        await(db_->run<void>([event](Connection& c) {
            c.execute("UPDATE reward_transactions SET deleted_at = 1 WHERE source_event_id = ?",
                      {SqlValue(event)});
        }));
    }
};

TEST_F(LedgerTest, AmountsBelowOneFailEveryInsertAndWriteNothing) {
    const struct {
        const char* path;
        std::int64_t amount;
        const char* message;
    } cases[] = {{"grant", 0, "positive"},           {"grant", -2, "positive"},
                 {"grantIfNone", 0, "positive"},     {"spend", 0, "positive magnitude"},
                 {"stake", 0, "positive magnitude"}, {"purchase", 0, "positive magnitude"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const LedgerEntry e = entry(c.amount, "e");
        const std::string path = c.path;
        try {
            if (path == "grant") await(dao().insertGrant(e));
            if (path == "grantIfNone") await(dao().insertGrantIfNoEquivalent(e, "alt"));
            if (path == "spend") await(dao().insertSpend(e));
            if (path == "stake") await(dao().insertSpendIfNoEquivalent(e, "alt"));
            if (path == "purchase") await(dao().insertSpendIfAffordable(e));
            ADD_FAILURE() << "no error";
        } catch (const RewardAmountError& error) {
            EXPECT_EQ(error.amount(), c.amount);
            EXPECT_EQ(error.message(), c.message);
        }
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM reward_transactions"), 0);
}

TEST_F(LedgerTest, AnEventLandsOnceEvenAfterItsLineWasDeleted) {
    EXPECT_TRUE(grant(entry(5, "lesson:1")));
    EXPECT_FALSE(grant(entry(5, "lesson:1")));
    EXPECT_EQ(balance(), 5);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM reward_transactions WHERE sync_id = reward_transaction_id"), 1);

    softDelete("lesson:1");
    EXPECT_EQ(balance(), 0);
    EXPECT_TRUE(await(dao().transactions("fr-FR", std::string("fr-fr"))).empty());
    EXPECT_FALSE(grant(entry(5, "lesson:1")));
    EXPECT_FALSE(await(dao().insertGrantIfNoEquivalent(entry(5, "lesson:1"), "other")));
    EXPECT_TRUE(await(dao().hasSourceEvent("lesson:1")));
    EXPECT_EQ(balance(), 0);
}

TEST_F(LedgerTest, EquivalentRewardsAreRecognisedBySignAndAccount) {
    ASSERT_TRUE(grant(entry(3, "old-key")));
    // The alternative key names the stored event.
    EXPECT_FALSE(await(dao().insertGrantIfNoEquivalent(entry(3, "new-key"), "old-key")));
    // The same source, asset and reason with a positive amount.
    EXPECT_FALSE(await(dao().insertGrantIfNoEquivalent(entry(3, "new-key"), "none")));
    // A spend of a challenge blocks a second stake of it, but not its payout, a grant.
    LedgerEntry stake = entry(2, "stake-1");
    stake.reason = "challenge_stake";
    stake.sourceType = "challenge";
    stake.sourceId = "ch-1";
    EXPECT_TRUE(await(dao().insertSpendIfNoEquivalent(stake, "none")));
    EXPECT_FALSE(await(dao().insertSpendIfNoEquivalent(stake, "none")));
    LedgerEntry secondStake = stake;
    secondStake.sourceEventId = "stake-2";
    EXPECT_FALSE(await(dao().insertSpendIfNoEquivalent(secondStake, "none")));
    LedgerEntry payout = stake;
    payout.sourceEventId = "payout-1";
    EXPECT_TRUE(await(dao().insertGrantIfNoEquivalent(payout, "none")));
    // A grant of a challenge does not block its stake; another account's lines count for nothing.
    LedgerEntry laterPayout = payout;
    laterPayout.sourceId = "ch-2";
    laterPayout.sourceEventId = "payout-2";
    ASSERT_TRUE(grant(laterPayout));
    LedgerEntry laterStake = stake;
    laterStake.sourceId = "ch-2";
    laterStake.sourceEventId = "stake-3";
    EXPECT_TRUE(await(dao().insertSpendIfNoEquivalent(laterStake, "none")));
    LedgerEntry someoneElse = secondStake;
    someoneElse.accountId = "other";
    EXPECT_TRUE(await(dao().insertSpendIfNoEquivalent(someoneElse, "none")));
    // The stake is taken even when it leaves the balance below zero.
    EXPECT_EQ(balance("other"), -2);
}

TEST_F(LedgerTest, APurchaseNeedsTheWholePriceAndLandsOnce) {
    ASSERT_TRUE(grant(entry(4, "earn-1")));
    LedgerEntry other = entry(1, "earn-2");
    other.l2Code = "de-DE";
    other.workspaceId.reset();
    ASSERT_TRUE(grant(other));  // crystals of every language and workspace count

    LedgerEntry frame = entry(6, "buy-frame");
    frame.sourceId = "frame_ember";
    EXPECT_EQ(await(dao().insertSpendIfAffordable(frame)), SpendAttempt::insufficientFunds);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM reward_transactions"), 2);
    frame.amount = 5;
    EXPECT_EQ(await(dao().insertSpendIfAffordable(frame)), SpendAttempt::inserted);
    EXPECT_EQ(balance(), 0);
    frame.amount = 1;
    EXPECT_EQ(await(dao().insertSpendIfAffordable(frame)), SpendAttempt::alreadyRecorded);
    EXPECT_EQ(toString(SpendAttempt::alreadyRecorded), "SpendAttempt.alreadyRecorded");

    // Cosmetics owned: spends of cosmetics with an id.
    await(db_->run<void>([](Connection& c) {
        c.execute(
            "INSERT INTO reward_transactions(sync_id, reward_transaction_id, account_id, l2_code,"
            " economy_version, asset_id, amount, reason, source_event_id, source_type, source_id,"
            " created_at, updated_at) VALUES"
            " ('s1', 's1', 'acc', 'fr-FR', 1, 'crystal', -1, 'x', 'e1', 'cosmetic', '', 1, 1),"
            " ('s2', 's2', 'acc', 'fr-FR', 1, 'crystal', 1, 'x', 'e2', 'cosmetic', 'refund', 1, 1)");
    }));
    EXPECT_EQ(await(dao().ownedCosmeticIds("acc")), (std::set<std::string>{"frame_ember"}));
    EXPECT_EQ(balance("nobody"), 0);
}

TEST_F(LedgerTest, ListsAndSumsByScope) {
    LedgerEntry xp = entry(10, "xp-1");
    xp.assetId = kPathXpAsset;
    ASSERT_TRUE(grant(xp));
    ASSERT_TRUE(grant(entry(2, "c-1")));
    LedgerEntry noWorkspace = entry(7, "c-2");
    noWorkspace.workspaceId.reset();
    ASSERT_TRUE(grant(noWorkspace));
    LedgerEntry emptyWorkspace = entry(9, "c-3");
    emptyWorkspace.workspaceId = std::string();
    ASSERT_TRUE(grant(emptyWorkspace));
    LedgerEntry xpOther = entry(4, "xp-2");
    xpOther.assetId = kPathXpAsset;
    xpOther.l2Code = " fr-fr ";
    ASSERT_TRUE(grant(xpOther));

    EXPECT_EQ(await(dao().balances("fr-FR", std::string("fr-fr"))),
              (std::map<std::string, std::int64_t>{{"crystal", 2}, {"path_xp", 10}}));
    // Without a workspace: the lines stored with none, not those with an empty text.
    const auto lines = await(dao().transactions("fr-FR", std::nullopt));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], (RewardTransactionRow{std::nullopt, "fr-FR", "crystal", 7, "lesson_complete", "c-2",
                                              QDateTime::fromMSecsSinceEpoch(now_, QTimeZone::utc())}));

    EXPECT_EQ(await(dao().pathXpTransactionsForTarget("acc", " FR-FR")).size(), 2u);
    EXPECT_EQ(await(dao().pathXpByTarget("acc")), (std::map<std::string, std::int64_t>{{"fr-fr", 14}}));

    ErrorLibrary library(db_);
    ActiveAccount account;
    account.setAccountKey(QStringLiteral("acc"));
    EXPECT_EQ(await(library.queryAccountPathXpBalance(account, "fr-FR")), 14);
    EXPECT_EQ(await(library.queryAccountCrystalBalance(account)), 18);
    EXPECT_EQ(await(library.queryAccountCrystalBalance(account, std::string("other"))), 0);
    EXPECT_EQ(await(library.queryAccountCrystalTransactions(account)).size(), 3u);
}

TEST_F(LedgerTest, AMalformedLineIsLeftOutOfListsAndBalances) {
    ASSERT_TRUE(grant(entry(2, "good")));
    await(db_->run<void>([](Connection& c) {
        c.execute(
            "INSERT INTO reward_transactions(sync_id, reward_transaction_id, account_id, workspace_id,"
            " l2_code, economy_version, asset_id, amount, reason, source_event_id, source_type, source_id,"
            " created_at, updated_at) VALUES ('s', 's', 'acc', 'fr-fr', 'fr-FR', 1, 'crystal', 'many', 'x',"
            " 'bad', 'lesson', 'l', 1, 1)");
    }));
    EXPECT_EQ(await(dao().transactions("fr-FR", std::string("fr-fr"))).size(), 1u);
    EXPECT_EQ(await(dao().balances("fr-FR", std::string("fr-fr"))),
              (std::map<std::string, std::int64_t>{{"crystal", 2}}));
    EXPECT_EQ(await(dao().accountCrystalTransactions("acc")).size(), 1u);
}

// The daily crystal's day runs from local midnight to the next local midnight, however long that is.
TEST_F(LedgerTest, TheDailyCrystalComesOncePerLocalDay) {
    const struct {
        const char* zone;
        QDate day;
        QDateTime blocking;     // an earlier crystal of the same reason, inside the day
        QDateTime notBlocking;  // one just outside it
    } cases[] = {
        // 25 hours long: 23:30 is past 24 hours after midnight.
        {"Europe/Berlin", QDate(2024, 10, 27),
         QDateTime(QDate(2024, 10, 27), QTime(23, 30), QTimeZone("Europe/Berlin")),
         QDateTime(QDate(2024, 10, 28), QTime(0, 30), QTimeZone("Europe/Berlin"))},
        // 23 hours long: 00:30 of the next day is within 24 hours of midnight.
        {"Europe/Berlin", QDate(2024, 3, 31),
         QDateTime(QDate(2024, 3, 31), QTime(12, 0), QTimeZone("Europe/Berlin")),
         QDateTime(QDate(2024, 4, 1), QTime(0, 30), QTimeZone("Europe/Berlin"))},
        // Clocks jump from midnight to one o'clock: the day starts at the jump.
        {"America/Santiago", QDate(2024, 9, 8),
         QDateTime(QDate(2024, 9, 8), QTime(1, 0), QTimeZone("America/Santiago")),
         QDateTime(QDate(2024, 9, 7), QTime(23, 59), QTimeZone("America/Santiago"))},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        dao().setTimeZone(zoneNamed(c.zone));
        const std::string account = "acc" + std::to_string(n++);
        const std::string day = isoDay(c.day);
        auto crystal = [&](const QDateTime& at, const std::string& event) {
            LedgerEntry e = entry(1, event);
            e.accountId = account;
            e.reason = "daily_goal";
            e.at = at;
            return e;
        };
        ASSERT_TRUE(grant(crystal(c.notBlocking, account + "-outside")));
        EXPECT_TRUE(await(dao().insertDailyCrystalGrant(crystal(c.blocking, ""), day)));
        EXPECT_FALSE(await(dao().insertDailyCrystalGrant(crystal(c.blocking, ""), day)));
        EXPECT_EQ(
            scalar("SELECT COUNT(*) FROM reward_transactions WHERE source_event_id = 'daily_goal_crystal:" +
                   account + ":" + day + "'"),
            1);

        // A same-reason crystal earlier that day blocks it on a fresh account.
        const std::string fresh = account + "-fresh";
        LedgerEntry earlier = crystal(c.blocking, fresh + "-earlier");
        earlier.accountId = fresh;
        ASSERT_TRUE(grant(earlier));
        LedgerEntry daily = crystal(c.blocking, "");
        daily.accountId = fresh;
        EXPECT_FALSE(await(dao().insertDailyCrystalGrant(daily, day)));
    }

    // The key without the account, as older releases wrote it, blocks too; an unreadable day
    // only skips the same-day check.
    ASSERT_TRUE(grant(entry(1, "daily_goal_crystal:2024-06-01")));
    EXPECT_FALSE(await(dao().insertDailyCrystalGrant(entry(1, ""), "2024-06-01")));
    EXPECT_TRUE(await(dao().insertDailyCrystalGrant(entry(1, ""), "June first")));
    EXPECT_FALSE(await(dao().insertDailyCrystalGrant(entry(1, ""), "June first")));
}

TEST(IsoDays, ParseRollsOverAndRejectsOtherShapes) {
    EXPECT_EQ(parseIsoDay("2024-02-30"), QDate(2024, 3, 1));
    EXPECT_EQ(parseIsoDay("2024-13-01"), QDate(2025, 1, 1));
    EXPECT_EQ(parseIsoDay("2024-03-00"), QDate(2024, 2, 29));
    EXPECT_THROW(parseIsoDay("2024-03"), IsoDayFormatError);
    EXPECT_THROW(parseIsoDay("2024-0x-01"), IsoDayFormatError);
    try {
        parseIsoDay("20240301");
    } catch (const IsoDayFormatError& e) {
        EXPECT_EQ(e.source(), "20240301");
        EXPECT_STREQ(e.what(), "expected YYYY-MM-DD: 20240301");
    }
}

}  // namespace
}  // namespace tarvello::app::testing
