#include "dao_fixture.hpp"
#include "engine/dao/challenges_dao.hpp"
#include "engine/dao/error_library.hpp"

namespace tarvello::app::testing {
namespace {

class ChallengesTest : public DaoTest {
  protected:
    ChallengeDao& dao() { return db_->lazyDao<ChallengeDao>(); }
    QDateTime at(std::int64_t dayOffset) const {
        return QDateTime::fromMSecsSinceEpoch(now_ + dayOffset * 86'400'000 + 123, QTimeZone::utc());
    }
    ChallengeRow add(std::int64_t startDay, std::optional<std::string> workspace = std::string("fr-fr"),
                     const std::string& state = "active") {
        return await(dao().insertChallenge({.endsAt = at(startDay + 7),
                                            .kind = "streakDays",
                                            .l2Code = "fr-FR",
                                            .stake = 5,
                                            .startedAt = at(startDay),
                                            .state = state,
                                            .target = 7,
                                            .workspaceId = std::move(workspace)}));
    }
    std::optional<ChallengeRow> active(const std::optional<std::string>& workspace = std::string("fr-fr")) {
        return await(dao().activeChallenge("active", "fr-FR", workspace));
    }
};

TEST_F(ChallengesTest, TheNewestChallengeOfTheScopeIsFound) {
    const ChallengeRow older = add(0);
    const ChallengeRow newer = add(2);
    EXPECT_EQ(older, (ChallengeRow{older.id, "streakDays", 7, 5, 0, 0, "active", at(0), at(7)}));
    EXPECT_EQ(active(), newer);  // read back to the millisecond

    await(dao().settle(newer.id, at(3), 10, 4, "won"));
    EXPECT_EQ(active(), older);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM challenges WHERE settled_at = updated_at AND state = 'won'"
                     " AND payout = 10 AND progress = 4"),
              1);
    const auto recent = await(dao().recentChallenges("fr-FR", std::string("fr-fr")));
    ASSERT_EQ(recent.size(), 1u);
    EXPECT_EQ(recent[0].id, newer.id);
    EXPECT_EQ(recent[0].state, "won");
    EXPECT_EQ(await(dao().activeChallenge("active", "de-DE", std::string("fr-fr"))), std::nullopt);

    // Deleted by a sync: out of both lists, yet still addressed by id.
    await(db_->run<void>([](Connection& c) { c.execute("UPDATE challenges SET deleted_at = 1"); }));
    EXPECT_EQ(active(), std::nullopt);
    EXPECT_TRUE(await(dao().recentChallenges("fr-FR", std::string("fr-fr"))).empty());
    await(dao().updateProgress(older.id, at(4), 3));
    EXPECT_EQ(scalar("SELECT progress FROM challenges WHERE id = " + std::to_string(older.id)), 3);
    const auto syncId = await(dao().syncIdForId(older.id));
    ASSERT_TRUE(syncId);
    EXPECT_EQ(syncId->size(), 26u);
    EXPECT_EQ(await(dao().syncIdForId(999)), std::nullopt);
}

TEST_F(ChallengesTest, ABlankWorkspaceFindsOnlyChallengesStoredWithout) {
    const ChallengeRow none = add(0, std::nullopt);
    add(1, std::string());  // an empty text is a workspace of its own, found by nobody
    for (const std::optional<std::string>& asked :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("  ")}) {
        SCOPED_TRACE(asked.value_or("(none)"));
        EXPECT_EQ(active(asked), none);
        const auto recent = await(dao().recentChallenges("fr-FR", asked));
        ASSERT_EQ(recent.size(), 1u);
        EXPECT_EQ(recent[0], none);
    }
}

TEST_F(ChallengesTest, AMalformedChallengeIsSkippedAndTheFacadeDelegates) {
    const ChallengeRow good = add(0);
    await(db_->run<void>([](Connection& c) {
        c.execute(
            "INSERT INTO challenges(sync_id, workspace_id, l2_code, kind, target, stake, state, started_at,"
            " ends_at, created_at, updated_at) VALUES ('x', 'fr-fr', 'fr-FR', 'streakDays', 'seven', 5,"
            " 'active', 9999999999999, 1, 1, 1)");
    }));
    ErrorLibrary library(db_);
    EXPECT_EQ(await(library.queryActiveChallenge("active", "fr-FR", std::string("fr-fr"))), good);
    await(library.updateChallengeProgress(good.id, at(1), 2));
    await(library.settleChallengeRow(good.id, at(2), 0, 2, "lost"));
    EXPECT_EQ(await(library.queryRecentChallenges("fr-FR", std::string("fr-fr"))).at(0).state, "lost");
    EXPECT_EQ(await(library.queryChallengeSyncId(good.id)), await(dao().syncIdForId(good.id)));
    const ChallengeRow next = await(library.insertChallenge({.endsAt = at(9),
                                                             .kind = "planDays",
                                                             .l2Code = "fr-FR",
                                                             .stake = 1,
                                                             .startedAt = at(8),
                                                             .state = "active",
                                                             .target = 3}));
    EXPECT_EQ(active(std::nullopt), next);
}

}  // namespace
}  // namespace tarvello::app::testing
