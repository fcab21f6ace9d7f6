// Streak shields and frames: the pure shield plan, and the service on a real database file.

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "../../curriculum/tests/catalog_fixture.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/dao/practice_activity.hpp"
#include "engine/dao/practice_calendar.hpp"
#include "engine/dao/reward_dao.hpp"
#include "engine/db/app_database.hpp"
#include "rewards_on_disk.hpp"
#include "services/rewards/economy_service.hpp"
#include "util/account/active_account.hpp"

namespace tarvello::app {
namespace {

using testing::settle;

// The week of 3 March 2025: Monday 3 to Thursday 6.
const QDateTime kMonday(QDate(2025, 3, 3), QTime(10, 0), QTimeZone::utc());

TEST(ShieldPlan, MissedDaysBeforeTodayTakeOneShieldEach) {
    const struct {
        const char* what;
        std::set<std::string> active, protectedDays;
        std::int64_t equipped, owned;
        std::optional<std::string> since;
        QDateTime now;
        std::vector<std::string> days;
    } cases[] = {
        {"two missed",
         {"2025-03-03"},
         {},
         2,
         3,
         "2025-03-03",
         kMonday.addDays(3),
         {"2025-03-04", "2025-03-05"}},
        {"practised Tuesday",
         {"2025-03-03", "2025-03-04"},
         {},
         2,
         3,
         "2025-03-03",
         kMonday.addDays(3),
         {"2025-03-05"}},
        {"already protected",
         {},
         {"2025-03-03", "2025-03-04"},
         2,
         3,
         "2025-03-03",
         kMonday.addDays(3),
         {"2025-03-05"}},
        {"one equipped", {}, {}, 1, 3, "2025-03-03", kMonday.addDays(3), {"2025-03-03"}},
        {"one owned", {}, {}, 2, 1, "2025-03-03", kMonday.addDays(3), {"2025-03-03"}},
        {"today late in the evening", {}, {}, 2, 2, "2025-03-03", kMonday.addSecs(13 * 3600 + 59 * 60), {}},
        {"nothing equipped", {}, {}, 0, 3, "2025-03-03", kMonday.addDays(3), {}},
        {"negative counts", {}, {}, -1, 3, "2025-03-03", kMonday.addDays(3), {}},
        {"no since-day", {}, {}, 2, 3, std::nullopt, kMonday.addDays(3), {}},
        {"blank since-day", {}, {}, 2, 3, "", kMonday.addDays(3), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(planShieldConsumption(c.protectedDays, c.equipped, c.since, c.now, c.owned, c.active,
                                        QTimeZone::utc())
                      .days,
                  c.days)
            << c.what;
    // Tokyo is already on Friday at 23:00 UTC on Thursday, so Thursday is missed too.
    EXPECT_EQ(planShieldConsumption({}, 2, "2025-03-05",
                                    QDateTime(QDate(2025, 3, 6), QTime(23, 0), QTimeZone::utc()), 2, {},
                                    QTimeZone("Asia/Tokyo"))
                  .days,
              (std::vector<std::string>{"2025-03-05", "2025-03-06"}));
    EXPECT_THROW(planShieldConsumption({}, 2, "2025-03", kMonday, 2, {}, QTimeZone::utc()),
                 IsoDayFormatError);
}

TEST(CosmeticFrames, TheCatalogueAnswersExactIdsOnly) {
    EXPECT_EQ(cosmeticFrameById("frame_ember"), (CosmeticFrame{"frame_ember", 15, "Ember"}));
    EXPECT_FALSE(cosmeticFrameById("frame_Ember"));
    EXPECT_EQ(cosmeticFrames().size(), 3u);
}

class EconomyOnDisk : public testing::RewardsOnDisk {
  protected:
    EconomyService economy() { return EconomyService(*library_, account_, "fr-FR", std::string("fr-fr")); }
    void practise(const QDateTime& at) {
        settle(library_->insertUsageEvent(
            "practice_activity", at, "test",
            nlohmann::ordered_json{{"seconds", 300}, {"workspace_id", "fr-fr"}, {"l2_code", "fr-FR"}}));
    }
    void earnCrystals(std::int64_t amount) {
        ASSERT_TRUE(settle(library_->database().lazyDao<RewardDao>().insertGrant(
            {.accountId = "guest",
             .amount = amount,
             .assetId = kCrystalAsset,
             .economyVersion = 1,
             .l2Code = "de-DE",
             .at = now_,
             .reason = "test",
             .sourceEventId = "earned:" + std::to_string(amount),
             .sourceId = "t",
             .sourceType = "test"})));
    }
    EconomyLanguageStateRow state() { return settle(economy().load()).state; }

    ActiveAccount account_;
};

TEST_F(EconomyOnDisk, EquippedShieldsCoverTheMissedDaysAndAQuietReconcileRaisesNothing) {
    practise(now_);
    earnCrystals(11);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(settle(economy().buyShield()), SpendAttempt::inserted);
    EXPECT_EQ(settle(economy().buyShield()), SpendAttempt::insufficientFunds);
    EXPECT_EQ(state().shieldsEquipped, 2);
    EXPECT_EQ(state().equippedSinceDay, "2025-03-03");
    EXPECT_EQ(settle(economy().load()).crystalBalance, 2) << "over every language";

    now_ = kMonday.addDays(3);
    const std::int64_t before = EconomyRevision::listenable().value();
    settle(economy().reconcile());
    EXPECT_EQ(settle(library_->queryProtectedIsoDays({"guest", "fr-fr", "fr-FR"})),
              (std::set<std::string>{"2025-03-04", "2025-03-05"}));
    const EconomyLanguageStateRow after = state();
    EXPECT_EQ(after.shieldsEquipped, 0);
    EXPECT_EQ(after.shieldsOwned, 1);
    EXPECT_EQ(after.equippedSinceDay, std::nullopt);
    EXPECT_EQ(EconomyRevision::listenable().value(), before + 1);
    settle(economy().reconcile());
    EXPECT_EQ(EconomyRevision::listenable().value(), before + 1) << "nothing written, nothing to reload";
    settle(economy().setShieldsEquipped(5));
    EXPECT_EQ(state().shieldsEquipped, 1);
}

TEST_F(EconomyOnDisk, ThreeActiveDaysGiveOneFreeShieldEver) {
    for (int day = 0; day < 2; ++day) practise(kMonday.addDays(day));
    settle(economy().reconcile());
    EXPECT_EQ(state().shieldsOwned, 0) << "two days are not enough";
    now_ = kMonday.addDays(2);
    practise(now_);
    settle(economy().reconcile());
    settle(economy().reconcile());
    EXPECT_EQ(state().shieldsOwned, 1);
    EXPECT_EQ(state().shieldsEquipped, 1);
    EXPECT_EQ(state().equippedSinceDay, "2025-03-05");
}

TEST_F(EconomyOnDisk, AFrameIsBoughtOnceAndOnlyABoughtFrameIsWorn) {
    earnCrystals(20);
    EXPECT_EQ(settle(economy().buyCosmetic("frame_ember")), SpendAttempt::inserted);
    EXPECT_EQ(settle(economy().buyCosmetic("frame_ember")), SpendAttempt::alreadyRecorded);
    EXPECT_EQ(settle(economy().buyCosmetic("frame_gold")), SpendAttempt::alreadyRecorded);
    EXPECT_EQ(settle(economy().buyCosmetic("frame_obsidian")), SpendAttempt::insufficientFunds);
    const EconomyLanguageSnapshot bought = settle(economy().load());
    EXPECT_EQ(bought.crystalBalance, 5);
    EXPECT_EQ(bought.ownedCosmeticIds, (std::set<std::string>{"frame_ember"}));

    settle(economy().setEquippedFrame(std::string("frame_aurora")));
    EXPECT_EQ(state().equippedFrameId, std::nullopt);
    settle(economy().setEquippedFrame(std::string("frame_ember")));
    EXPECT_EQ(state().equippedFrameId, "frame_ember");
    settle(economy().setEquippedFrame(std::nullopt));
    EXPECT_EQ(state().equippedFrameId, std::nullopt);
}

}  // namespace
}  // namespace tarvello::app
