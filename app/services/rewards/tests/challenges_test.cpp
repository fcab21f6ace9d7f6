// Challenges: the offer table, progress and settlement, and the service on a real database file.

#include <gtest/gtest.h>

#include "../../curriculum/tests/catalog_fixture.hpp"
#include "engine/dao/reward_dao.hpp"
#include "engine/db/app_database.hpp"
#include "rewards_on_disk.hpp"
#include "services/curriculum/curriculum_progress.hpp"
#include "services/curriculum/curriculum_scenarios.hpp"
#include "services/rewards/challenges.hpp"

namespace tarvello::app {
namespace {

using testing::settle;

const QDateTime kChallengeMonday(QDate(2025, 3, 3), QTime(10, 0), QTimeZone::utc());

TEST(ChallengeOffers, TheStreakPicksTheOfferAndARecentStartBlocksIt) {
    const struct {
        std::int64_t balance, streak;
        std::optional<std::int64_t> daysSince;
        bool pathStep;
        std::optional<ChallengeOffer> offer;
    } cases[] = {
        {0, 14, std::nullopt, false, ChallengeOffer{ChallengeKind::streakDays, 30, 30, 0}},
        {0, 13, std::nullopt, false, ChallengeOffer{ChallengeKind::streakDays, 14, 14, 0}},
        {0, 3, 7, false, ChallengeOffer{ChallengeKind::streakDays, 7, 7, 0}},
        {0, 2, std::nullopt, true, ChallengeOffer{ChallengeKind::pathStage, 1, 7, 0}},
        {0, 0, std::nullopt, false, ChallengeOffer{ChallengeKind::planDays, 5, 7, 0}},
        {0, 20, 6, false, std::nullopt},
        {-1, 20, std::nullopt, false, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(proposeChallenge(c.balance, c.streak, c.daysSince, c.pathStep), c.offer) << c.streak;
    EXPECT_EQ((ChallengeOffer{ChallengeKind::planDays, 5, 7, 0}).stakeOptions(),
              std::vector<std::int64_t>{0});
}

TEST(ChallengeRules, ProgressIsClampedAndAGoalMetAtTheLastMomentWins) {
    const Challenge week{.kind = ChallengeKind::streakDays,
                         .target = 7,
                         .startedAt = kChallengeMonday,
                         .endsAt = kChallengeMonday.addDays(7)};
    const QDateTime beforeEnd = week.endsAt.addSecs(-60);
    EXPECT_EQ(settleChallenge(week, {.streakDays = 7}, beforeEnd), ChallengeState::won);
    EXPECT_EQ(settleChallenge(week, {.streakDays = 7}, week.endsAt), ChallengeState::won);
    EXPECT_EQ(settleChallenge(week, {.streakDays = 6}, week.endsAt), ChallengeState::lost);
    EXPECT_EQ(settleChallenge(week, {.streakDays = 6}, beforeEnd), ChallengeState::active);
    EXPECT_EQ(settleChallenge(week.copyWith(0, ChallengeState::declined), {.streakDays = 9}, beforeEnd),
              ChallengeState::declined);
    EXPECT_EQ(week.daysRemaining(week.endsAt.addSecs(-3600)), 1);
    EXPECT_EQ(week.daysRemaining(week.endsAt), 0);
    const Challenge plan{.kind = ChallengeKind::planDays, .target = 5};
    EXPECT_EQ(challengeProgress(plan, {.planDaysCompleted = 9}), 5);
    EXPECT_EQ(challengeProgress({.kind = ChallengeKind::pathStage, .target = 1}, {.stageCompleted = true}),
              1);
    EXPECT_EQ((Challenge{.stake = 2}).potentialPayout(), 6);
    EXPECT_EQ((Challenge{}).potentialPayout(), 1);
    EXPECT_EQ(challengeKindFromName("marathon"), ChallengeKind::streakDays);
    EXPECT_EQ(challengeStateFromName("paused"), ChallengeState::active);
}

class ChallengesOnDisk : public testing::RewardsOnDisk {
  protected:
    ChallengeService challenges() {
        return ChallengeService(*library_, "guest", "fr-FR", std::string("fr-fr"));
    }
    std::map<std::string, std::int64_t> balances() {
        return settle(library_->queryRewardBalances("fr-FR", std::string("fr-fr")));
    }
};

TEST_F(ChallengesOnDisk, AWeekOfStreakIsWonOncePaidOnceAndBlocksOffersForAWeek) {
    const auto offer = settle(challenges().offer(3, false, kChallengeMonday));
    ASSERT_TRUE(offer);
    const auto started = settle(challenges().accept(kChallengeMonday, *offer, 5));
    ASSERT_TRUE(started);
    EXPECT_EQ(started->stake, 0) << "no offer allows a stake";
    EXPECT_EQ(started->endsAt, kChallengeMonday.addSecs(7 * 24 * 3600));
    EXPECT_TRUE(balances().empty()) << "a stake of 0 writes no line";
    EXPECT_FALSE(settle(challenges().accept(kChallengeMonday, *offer, 0))) << "one runs already";
    EXPECT_FALSE(settle(challenges().offer(3, false, kChallengeMonday)));

    const auto midway = settle(challenges().refresh({.streakDays = 4}, kChallengeMonday.addDays(3)));
    ASSERT_TRUE(midway);
    EXPECT_EQ(midway->challenge.progress, 4);
    EXPECT_EQ(settle(challenges().activeChallenge())->progress, 4);

    const QDateTime lastMinute = kChallengeMonday.addDays(7).addSecs(-60);
    const auto won = settle(challenges().refresh({.streakDays = 7}, lastMinute));
    ASSERT_TRUE(won);
    EXPECT_EQ(won->challenge.state, ChallengeState::won);
    EXPECT_EQ(won->creditedCrystals, 1);
    EXPECT_FALSE(settle(challenges().refresh({.streakDays = 8}, lastMinute))) << "nothing is active";
    EXPECT_EQ(balances(), (std::map<std::string, std::int64_t>{{"crystal", 1}}));

    EXPECT_FALSE(settle(challenges().offer(3, false, kChallengeMonday.addDays(6))));
    EXPECT_TRUE(settle(challenges().offer(3, false, kChallengeMonday.addDays(7))));
}

// A learner on a path is offered its stage; the stage's milestone line, written after the
// challenge started, wins it (one written before does not).
TEST_F(ChallengesOnDisk, APathStageIsOfferedOnAPathAndWonWhenTheLearnerCompletesTheStage) {
    const std::optional<std::string> workspace("fr-fr");
    CurriculumScenarioStage stage{.id = "s1"};
    stage.lessons.push_back({.id = "l1"});
    testsupport::installCatalog({testsupport::scenarioOf("fr-core", "fr-FR", true, {stage})});
    struct CatalogReset {
        ~CatalogReset() { CurriculumScenarioRepository::reset(); }
    } reset;
    const ChallengePathFacts fresh =
        settle(readChallengePathFacts(*library_, "fr-FR", workspace, std::nullopt));
    ASSERT_TRUE(fresh.hasCurrentStep) << "a new learner of French stands on the path's first step";
    EXPECT_FALSE(fresh.stageCompleted);
    const auto offered = settle(challenges().offer(0, fresh.hasCurrentStep, now_));
    ASSERT_EQ(offered, (ChallengeOffer{ChallengeKind::pathStage, 1, 7, 0}));
    const auto started = settle(challenges().accept(now_, *offered, 0));
    ASSERT_TRUE(started);

    const auto milestone = [&](const QDateTime& at, const std::string& id) {
        ASSERT_TRUE(settle(library_->database().lazyDao<RewardDao>().insertGrant(
            {.accountId = "guest",
             .amount = 100,
             .assetId = kPathXpAsset,
             .economyVersion = 1,
             .l2Code = "fr-FR",
             .at = at,
             .reason = "path_stage_completed",
             .sourceEventId = "milestone:guest:fr-fr:" + id + ":path_xp",
             .sourceId = id,
             .sourceType = "curriculum_milestone",
             .workspaceId = workspace})));
    };
    milestone(now_.addDays(-2), "s0-done");
    const auto facts = [&] {
        return settle(readChallengePathFacts(*library_, "fr-FR", workspace, started->startedAt));
    };
    EXPECT_FALSE(facts().stageCompleted) << "a stage finished before the challenge";
    EXPECT_EQ(settle(challenges().refresh({.stageCompleted = facts().stageCompleted}, now_.addDays(1)))
                  ->challenge.state,
              ChallengeState::active);

    milestone(now_.addDays(2), "s1-done");
    ASSERT_TRUE(facts().stageCompleted);
    const auto settled =
        settle(challenges().refresh({.stageCompleted = facts().stageCompleted}, now_.addDays(2)));
    ASSERT_TRUE(settled);
    EXPECT_EQ(settled->challenge.state, ChallengeState::won);
    EXPECT_EQ(settled->creditedCrystals, 1);
}

TEST_F(ChallengesOnDisk, ALostChallengePaysNothing) {
    const ChallengeOffer plan{ChallengeKind::planDays, 5, 7, 0};
    ASSERT_TRUE(settle(challenges().accept(kChallengeMonday, plan, 0)));
    const auto lost = settle(challenges().refresh({.planDaysCompleted = 9 - 5}, kChallengeMonday.addDays(7)));
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->challenge.state, ChallengeState::lost);
    EXPECT_EQ(lost->challenge.progress, 4);
    EXPECT_EQ(lost->creditedCrystals, 0);
    EXPECT_TRUE(balances().empty());
}

}  // namespace
}  // namespace tarvello::app
