#include <QTimeZone>

#include "dao_fixture.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/dao/reward_dao.hpp"
#include "util/account/active_account.hpp"
#include "zone_support.hpp"

namespace tarvello::app::testing {
namespace {

class EconomyTest : public DaoTest {
  protected:
    void SetUp() override {
        DaoTest::SetUp();
        dao().setTimeZone(zone_);
    }
    RewardDao& dao() { return db_->lazyDao<RewardDao>(); }
    QDateTime on(int day, int hour = 12) const {
        return QDateTime(QDate(2024, 5, day), QTime(hour, 0), zone_);
    }
    EconomyLanguageStateRow state(const EconomyScope& s) { return await(dao().languageState(s)); }
    EconomyLanguageStateRow state() { return state(scope_); }
    EconomyLanguageStateRow expected(std::int64_t owned, std::int64_t equipped,
                                     std::optional<std::string> since,
                                     std::optional<std::string> frame = std::nullopt) const {
        return {scope_.accountId, scope_.workspaceId, scope_.l2Code, owned, equipped, since, frame};
    }
    bool gift(const std::string& event, const QDateTime& at) {
        return await(dao().grantShieldGift(scope_, 3, at, event));
    }
    SpendAttempt buy(const std::string& event, const QDateTime& at) {
        return await(dao().buyShieldIfAffordable(scope_, 3, at, event, "shield"));
    }
    void earnCrystals(std::int64_t n, const std::string& event, const std::string& language = "fr-FR") {
        ASSERT_TRUE(await(dao().insertGrant({.accountId = scope_.accountId,
                                             .amount = n,
                                             .assetId = kCrystalAsset,
                                             .economyVersion = 3,
                                             .l2Code = language,
                                             .at = on(1),
                                             .reason = "lesson",
                                             .sourceEventId = event,
                                             .sourceId = "l1",
                                             .sourceType = "lesson"})));
    }
    bool consume(std::vector<std::string> days, const EconomyLanguageStateRow& planned) {
        return await(dao().consumeShieldDays(days, planned, on(20)));
    }

    QTimeZone zone_ = zoneNamed("America/New_York");
    EconomyScope scope_{"acc", "fr-fr", "fr-FR"};
};

TEST_F(EconomyTest, GiftsAndPurchasesAddShieldsEquippingUpToTwo) {
    EXPECT_EQ(state(), expected(0, 0, std::nullopt));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM economy_language_state"), 0);  // reading writes nothing

    EXPECT_TRUE(gift("gift-1", on(2)));
    EXPECT_EQ(state(), expected(1, 1, "2024-05-02"));
    EXPECT_FALSE(gift("gift-1", on(3)));  // the same event again
    EXPECT_TRUE(gift("gift-2", on(3)));
    EXPECT_EQ(state(), expected(2, 2, "2024-05-02"));
    EXPECT_TRUE(gift("gift-3", on(4)));
    EXPECT_EQ(state(), expected(3, 2, "2024-05-02"));

    // Two crystals do not pay for a shield; one more earned in another language does, exactly.
    earnCrystals(2, "c-1");
    EXPECT_EQ(buy("buy-1", on(5)), SpendAttempt::insufficientFunds);
    EXPECT_FALSE(await(dao().hasSourceEvent("buy-1")));
    earnCrystals(1, "c-2", "de-DE");
    EXPECT_EQ(buy("buy-1", on(5)), SpendAttempt::inserted);
    EXPECT_EQ(await(dao().accountCrystalBalance("acc")), 0);
    EXPECT_EQ(state(), expected(4, 2, "2024-05-02"));
    earnCrystals(5, "c-3");
    EXPECT_EQ(buy("buy-1", on(6)), SpendAttempt::alreadyRecorded);
    EXPECT_EQ(state().shieldsOwned, 4);

    const auto lines = await(dao().transactions("fr-FR", std::string("fr-fr")));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].assetId, "streak_shield");
    EXPECT_EQ(lines[0].reason, "streak_shield_gift");
    EXPECT_EQ(lines[3].amount, -3);
    EXPECT_EQ(lines[3].reason, "streak_shield_purchase");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM reward_transactions WHERE source_type = 'streak_shield'"
                     " AND (reason = 'streak_shield_purchase' OR source_id = 'fr-FR')"),
              4);
}

TEST_F(EconomyTest, EquippingIsClampedAndKeepsItsSinceDay) {
    await(dao().setShieldsEquipped(scope_, 2, on(1)));  // nothing owned: a zero state is stored
    EXPECT_EQ(state(), expected(0, 0, std::nullopt));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM economy_language_state"), 1);

    gift("g1", on(2));
    await(dao().setShieldsEquipped(scope_, 5, on(3)));
    EXPECT_EQ(state(), expected(1, 1, "2024-05-02"));
    await(dao().setShieldsEquipped(scope_, -1, on(4)));
    EXPECT_EQ(state(), expected(1, 0, std::nullopt));
    gift("g2", on(5));  // auto-equipped from none: since the gift's day
    EXPECT_EQ(state(), expected(2, 1, "2024-05-05"));
    await(dao().setShieldsEquipped(scope_, 0, on(6)));
    await(dao().setShieldsEquipped(scope_, 2, on(7)));  // 0 → 2: since today
    EXPECT_EQ(state(), expected(2, 2, "2024-05-07"));
    await(dao().setShieldsEquipped(scope_, 1, on(8)));
    await(dao().setShieldsEquipped(scope_, 2, on(9)));  // 1 → 2: kept
    EXPECT_EQ(state(), expected(2, 2, "2024-05-07"));
    earnCrystals(3, "c");
    ASSERT_EQ(buy("b", on(10)), SpendAttempt::inserted);  // a purchase while equipped keeps it too
    EXPECT_EQ(state(), expected(3, 2, "2024-05-07"));
}

TEST_F(EconomyTest, SinceDayIsTheLearnersLocalDay) {
    // 00:30 EDT on 11 March 2024, hours after New York moved its clocks: 10 March in Honolulu.
    const QDateTime instant = QDateTime(QDate(2024, 3, 11), QTime(4, 30), QTimeZone::utc());
    const struct {
        const char* zone;
        const char* day;
    } cases[] = {
        {"America/New_York", "2024-03-11"}, {"Pacific/Honolulu", "2024-03-10"}, {"Asia/Tokyo", "2024-03-11"}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        dao().setTimeZone(zoneNamed(c.zone));
        const EconomyScope s{"acc", "w" + std::to_string(n), "fr-FR"};
        ASSERT_TRUE(await(dao().grantShieldGift(s, 1, instant, "gift-" + std::to_string(n++))));
        EXPECT_EQ(state(s).equippedSinceDay, c.day);
    }
}

TEST_F(EconomyTest, ConsumingProtectsEachDistinctDayOnce) {
    gift("g1", on(1));
    gift("g2", on(1));
    const EconomyLanguageStateRow planned = state();
    ASSERT_EQ(planned, expected(2, 2, "2024-05-01"));

    EXPECT_FALSE(consume({}, planned));
    EXPECT_FALSE(consume({"2024-05-02", "2024-05-03", "2024-05-04"}, planned));  // more days than shields
    EconomyLanguageStateRow stale = planned;
    stale.equippedSinceDay = "2024-04-30";
    EXPECT_FALSE(consume({"2024-05-02"}, stale));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM streak_protected_days"), 0);

    EXPECT_TRUE(consume({"2024-05-02", "2024-05-03", "2024-05-02"}, planned));
    EXPECT_EQ(state(), expected(0, 0, std::nullopt));
    EXPECT_EQ(await(dao().protectedIsoDays(scope_)), (std::set<std::string>{"2024-05-02", "2024-05-03"}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM streak_protected_days WHERE source_event_id ="
                     " 'shield_consume:acc:fr-fr:fr-FR:2024-05-03'"),
              1);
    // The consumed state is no longer the plan.
    EXPECT_FALSE(consume({"2024-05-04"}, planned));

    // Days protected already cost nothing; with no new day the state stays.
    gift("g3", on(6));
    const EconomyLanguageStateRow one = state();
    EXPECT_FALSE(consume({"2024-05-03"}, one));
    EXPECT_EQ(state(), one);
    gift("g4", on(6));
    EXPECT_TRUE(consume({"2024-05-03", "2024-05-05"}, state()));
    EXPECT_EQ(state(), expected(1, 1, "2024-05-06"));
}

TEST_F(EconomyTest, OverlappingCallsCannotSpendTheSameCrystalsOrShieldsTwice) {
    earnCrystals(3, "c");
    auto first = dao().buyShieldIfAffordable(scope_, 3, on(2), "buy-a", "shield");
    auto second = dao().buyShieldIfAffordable(scope_, 3, on(2), "buy-b", "shield");
    EXPECT_EQ(await(first), SpendAttempt::inserted);
    EXPECT_EQ(await(second), SpendAttempt::insufficientFunds);

    const EconomyLanguageStateRow planned = state();
    auto consumeA = dao().consumeShieldDays({"2024-05-03"}, planned, on(4));
    auto consumeB = dao().consumeShieldDays({"2024-05-04"}, planned, on(4));
    auto gift = dao().grantShieldGift(scope_, 3, on(4), "gift-a");
    EXPECT_TRUE(await(consumeA));
    EXPECT_FALSE(await(consumeB));  // planned on the state the first one changed
    EXPECT_TRUE(await(gift));
    EXPECT_EQ(state(), expected(1, 1, "2024-05-04"));
    EXPECT_EQ(await(dao().protectedIsoDays(scope_)), (std::set<std::string>{"2024-05-03"}));
}

TEST_F(EconomyTest, ConsumingKeepsAFrameEquippedAfterThePlanWasMade) {
    gift("g1", on(1));
    const EconomyLanguageStateRow planned = state();
    await(dao().setEquippedFrame(scope_, std::string("frame_ember"), on(2)));
    ASSERT_TRUE(consume({"2024-05-02"}, planned));
    EXPECT_EQ(state(), expected(0, 0, std::nullopt, "frame_ember"));
}

TEST_F(EconomyTest, FramesAndProtectedDaysByWorkspace) {
    const EconomyScope german{"acc", "fr-fr", "de-DE"};
    const EconomyScope other{"acc", "es-es", "es-ES"};
    await(dao().setEquippedFrame(scope_, std::string("frame_aurora"), on(1)));
    await(dao().setEquippedFrame(german, std::string("frame_ember"), on(1)));
    await(dao().setEquippedFrame(other, std::string("frame_obsidian"), on(1)));
    await(dao().setEquippedFrame({"someone", "it-it", "it-IT"}, std::string("frame_ember"), on(1)));
    EXPECT_EQ(state(other), (EconomyLanguageStateRow{"acc", "es-es", "es-ES", 0, 0, {}, "frame_obsidian"}));
    await(dao().setEquippedFrame(german, std::nullopt, on(2)));
    await(dao().setEquippedFrame(other, std::nullopt, on(2)));
    EXPECT_EQ(state(other).equippedFrameId, std::nullopt);
    EXPECT_EQ(await(dao().equippedFramesByWorkspace("acc")),
              (std::map<std::string, std::string>{{"fr-fr", "frame_aurora"}}));

    const QDateTime at = on(3);
    EXPECT_TRUE(await(dao().insertProtectedDay(scope_, "2024-05-01", at, "e1")));
    EXPECT_FALSE(await(dao().insertProtectedDay(scope_, "2024-05-01", at, "e2")));  // the day again
    EXPECT_FALSE(await(dao().insertProtectedDay(scope_, "2024-05-02", at, "e1")));  // the event again
    EXPECT_TRUE(await(dao().insertProtectedDay(german, "2024-05-02", at, "e3")));
    EXPECT_TRUE(await(dao().insertProtectedDay(other, "2024-05-02", at, "e4")));
    EXPECT_TRUE(await(dao().insertProtectedDay({"someone", "fr-fr", "fr-FR"}, "2024-05-09", at, "e5")));

    const std::map<std::string, std::set<std::string>> byWorkspace{{"es-es", {"2024-05-02"}},
                                                                   {"fr-fr", {"2024-05-01", "2024-05-02"}}};
    EXPECT_EQ(await(dao().protectedIsoDaysByWorkspace("acc")), byWorkspace);
    EXPECT_EQ(await(dao().protectedIsoDays(scope_)), (std::set<std::string>{"2024-05-01"}));

    ErrorLibrary library(db_);
    ActiveAccount account;
    account.setAccountKey(QStringLiteral("acc"));
    EXPECT_EQ(await(library.queryProtectedIsoDaysByWorkspace(account)), byWorkspace);
    EXPECT_EQ(await(library.queryEquippedFramesByWorkspace(account)).size(), 1u);
}

TEST_F(EconomyTest, AnUnreadableStoredStateReadsAsTheZeroState) {
    await(db_->run<void>([](Connection& c) {
        c.execute(
            "INSERT INTO economy_language_state(sync_id, account_id, workspace_id, l2_code, shields_owned,"
            " created_at, updated_at) VALUES ('x', 'acc', 'fr-fr', 'fr-FR', 'lots', 1, 1)");
    }));
    EXPECT_EQ(state(), expected(0, 0, std::nullopt));
    // A write does not build on it: it fails and leaves the row as it was.
    EXPECT_THROW(gift("g1", on(1)), RowReadError);
    EXPECT_FALSE(await(dao().hasSourceEvent("g1")));
}

}  // namespace
}  // namespace tarvello::app::testing
