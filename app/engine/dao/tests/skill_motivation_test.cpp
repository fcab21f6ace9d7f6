#include "engine/dao/error_library.hpp"
#include "engine/dao/sync_ids.hpp"
#include "practice_fixture.hpp"

namespace tarvello::app::testing {
namespace {

class SkillTest : public PracticeDaoTest {
  protected:
    SkillDao& skills() { return db_->lazyDao<SkillDao>(); }
    MotivationDao& motivation() { return db_->lazyDao<MotivationDao>(); }
    static SkillStateRow state(const std::string& workspace, const std::string& name, std::int64_t misses) {
        return {"sound.θ", workspace, "en-US", name, misses > 0, 2, 1, misses, utcAt(500), 1};
    }
    std::int64_t evidence(std::int64_t ms, std::optional<std::string> workspace, bool success = true) {
        return await(skills().insertEvidence({utcAt(ms), "high", "ctx", "en-US", "session", "sound.θ",
                                              "workout:drill", success, std::move(workspace)}));
    }
};

TEST_F(SkillTest, AStateIsRewrittenInPlaceUnderItsStableSyncId) {
    await(skills().upsertState(state("w", "forming", 0), utcAt(1'000)));
    exec("UPDATE skill_states SET synced_at = 7");
    const SkillStateRow second = state("w", "reliable", 1);
    await(skills().upsertState(second, utcAt(2'000)));
    await(skills().upsertState(state("", "introduced", 0), utcAt(3'000)));

    EXPECT_EQ(scalar("SELECT COUNT(*) FROM skill_states"), 2);
    EXPECT_EQ(scalar("SELECT created_at * 10000 + updated_at FROM skill_states WHERE workspace_id = 'w'"),
              1'000 * 10000 + 2'000);
    EXPECT_EQ(scalar("SELECT synced_at FROM skill_states WHERE workspace_id = 'w'"), 7);
    EXPECT_EQ(text("SELECT sync_id FROM skill_states WHERE workspace_id = 'w'"),
              stableSyncId("skill-state:sound.θ:w"));
    EXPECT_EQ(text("SELECT sync_id FROM skill_states WHERE workspace_id = ''"),
              stableSyncId("skill-state:sound.θ:"));
    EXPECT_EQ(await(skills().stateForSkill("sound.θ", "w")), second);
    EXPECT_FALSE(await(skills().stateForSkill("sound.θ", "other")));

    // A state deleted elsewhere stays deleted through later upserts and is never returned.
    exec("UPDATE skill_states SET deleted_at = 9 WHERE workspace_id = ''");
    await(skills().upsertState(state("", "stable", 0), utcAt(4'000)));
    EXPECT_EQ(scalar("SELECT deleted_at FROM skill_states WHERE workspace_id = ''"), 9);
    EXPECT_FALSE(await(skills().stateForSkill("sound.θ", "")));
}

TEST_F(SkillTest, EvidenceWithoutWorkspaceNeverMixesWithAWorkspacesEvidence) {
    const auto late = evidence(3'000, std::nullopt, false);
    evidence(1'000, std::nullopt);
    evidence(2'000, "w");
    const auto gone = evidence(500, std::nullopt);
    exec("UPDATE skill_evidence SET deleted_at = 1 WHERE id = " + std::to_string(gone));

    const auto none = await(skills().evidenceForSkill("sound.θ", std::nullopt));
    ASSERT_EQ(none.size(), 2u);
    EXPECT_EQ(none[0].at, utcAt(1'000));
    EXPECT_EQ(none[1], (SkillEvidenceRow{utcAt(3'000), "high", false, "ctx", "session", false}));
    EXPECT_EQ(await(skills().evidenceForSkill("sound.θ", "w")).size(), 1u);
    EXPECT_TRUE(await(skills().evidenceForSkill("other", std::nullopt)).empty());
    EXPECT_EQ(text("SELECT sync_id FROM skill_evidence WHERE id = " + std::to_string(late)).substr(0, 10),
              newSyncIdAtMs(3'000).substr(0, 10));
    EXPECT_EQ(scalar("SELECT created_at + updated_at FROM skill_evidence WHERE id = " + std::to_string(late)),
              6'000);
}

TEST_F(SkillTest, ImpressionStatsCountLiveImpressionsPerIntent) {
    EXPECT_TRUE(await(motivation().impressionStats()).empty());
    const auto first =
        await(motivation().recordImpression(utcAt(1'000), "session.goal-reached", "postSession"));
    await(motivation().recordImpression(utcAt(3'000), "session.goal-reached", "postSession"));
    const auto gone =
        await(motivation().recordImpression(utcAt(5'000), "session.goal-reached", "postSession"));
    await(motivation().recordImpression(utcAt(2'000), "safety.low-signal", "postSession"));
    exec("UPDATE motivation_impressions SET deleted_at = 1 WHERE id = " + std::to_string(gone));

    await(motivation().recordAction("opened", utcAt(8'000), first));
    await(motivation().recordAction("opened", utcAt(8'000), 999));  // missing: no error
    EXPECT_EQ(text("SELECT action_taken || ':' || updated_at FROM motivation_impressions WHERE id = " +
                   std::to_string(first)),
              "opened:8000");

    const auto stats = await(motivation().impressionStats());
    ASSERT_EQ(stats.size(), 2u);
    EXPECT_EQ(stats.at("session.goal-reached"), (MotivationImpressionStats{2, utcAt(3'000)}));
    EXPECT_EQ(stats.at("safety.low-signal"), (MotivationImpressionStats{1, utcAt(2'000)}));
}

TEST_F(SkillTest, TheFacadeDelegates) {
    ErrorLibrary library(db_);
    await(library.upsertSkillState(state("w", "forming", 0), utcAt(1'000)));
    EXPECT_TRUE(await(library.querySkillState("sound.θ", "w")));
    await(library.insertSkillEvidence(
        {utcAt(1), "usable", "c", "en-US", "s", "sound.θ", "workout:x", true, "w"}));
    EXPECT_EQ(await(library.querySkillEvidence("sound.θ", "w")).size(), 1u);
    const auto id =
        await(library.recordMotivationImpression(utcAt(1), "learning.skill-stable", "postSession"));
    await(library.recordMotivationAction("dismissed", utcAt(2), id));
    EXPECT_EQ(await(library.queryMotivationImpressionStats()).at("learning.skill-stable").count, 1);
}

}  // namespace
}  // namespace tarvello::app::testing
