#pragma once
// Data access of skill states and the evidence workouts record for them. Statements run on the
// database worker; results arrive on the caller's loop.

#include <QDateTime>
#include <QFuture>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/db/db_row_types.hpp"

namespace tarvello::app {

class AppDatabase;

// One measured workout block for a skill: whether it went well and how far the measure is trusted.
struct NewSkillEvidence {
    QDateTime at;
    std::string confidence;  // "usable" or "high" from the planner
    std::string contextKey;
    std::string l2Code;
    std::string sessionKey;
    std::string skillId;
    std::string source;  // "workout:" and the block kind, say
    bool success = false;
    std::optional<std::string> workspaceId;
};

// Skill stability states (skill_states, one row per skill and workspace) and the evidence they
// are built from (skill_evidence, appended only).
class SkillDao {
  public:
    explicit SkillDao(AppDatabase& db) : db_(db) {}

    // Inserts the state, or rewrites the row of the same skill and workspace in place, keeping its
    // sync id, created_at, deleted_at and synced_at.
    QFuture<void> upsertState(const SkillStateRow& state, const QDateTime& time);
    // The live state of a skill in a workspace ("" for none).
    QFuture<std::optional<SkillStateRow>> stateForSkill(const std::string& skillId,
                                                        const std::string& workspaceId);
    QFuture<std::int64_t> insertEvidence(const NewSkillEvidence& evidence);
    // The live evidence of a skill, oldest first: of that workspace, or without workspace when none
    // is given (never another workspace's).
    QFuture<std::vector<SkillEvidenceRow>> evidenceForSkill(const std::string& skillId,
                                                            const std::optional<std::string>& workspaceId);

  private:
    AppDatabase& db_;
};

}  // namespace tarvello::app
