#pragma once
// A completed workout block stored in one transaction: its skill evidence (when there is any),
// the skill's rewritten state row and the plan's progress. A failing write leaves none of them,
// so a retry after a failure counts the block once. The single writes are the DAOs' own
// statements on a connection already held.

#include <QDateTime>
#include <QFuture>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/dao/skill_dao.hpp"
#include "engine/db/db_row_types.hpp"

namespace tarvello::app {

class AppDatabase;
class Connection;

std::int64_t insertSkillEvidenceOn(Connection& c, const NewSkillEvidence& evidence);
void upsertSkillStateOn(Connection& c, const SkillStateRow& state, const QDateTime& time);
// SkillDao's reads, on a connection already held.
std::optional<SkillStateRow> skillStateOn(Connection& c, const std::string& skillId,
                                          const std::string& workspaceId);
std::vector<SkillEvidenceRow> skillEvidenceOn(Connection& c, const std::string& skillId,
                                              const std::optional<std::string>& workspaceId);
// Marks the plan in progress (from whatever status), stamping its start once.
void updateWorkoutPlanProgressOn(Connection& c, std::int64_t activeSeconds,
                                 const std::vector<std::string>& doneBlockIds, const QDateTime& at,
                                 std::int64_t planId);

QFuture<void> storeWorkoutBlockCompletion(AppDatabase& db, const std::optional<NewSkillEvidence>& evidence,
                                          const std::optional<SkillStateRow>& state,
                                          std::int64_t activeSeconds,
                                          const std::vector<std::string>& doneBlockIds, const QDateTime& at,
                                          std::int64_t planId);

}  // namespace tarvello::app
