#include "engine/dao/skill_dao.hpp"
#include "engine/dao/workout_block_store.hpp"

#include "engine/dao/dao_support.hpp"
#include "engine/dao/scoped_reads.hpp"
#include "engine/dao/sync_ids.hpp"
#include "engine/db/app_database.hpp"

namespace tarvello::app {
namespace {

std::int64_t flag(bool value) {
    return value ? 1 : 0;
}

// The columns an upsert rewrites on the row that is already there.
SkillStatesCompanion stateValues(const SkillStateRow& s, std::int64_t t) {
    SkillStatesCompanion row;
    row.l2Code = s.l2Code;
    row.state = s.state;
    row.refreshDue = flag(s.refreshDue);
    row.trustedSessions = s.trustedSessions;
    row.trustedContexts = s.trustedContexts;
    row.consecutiveMisses = s.consecutiveMisses;
    row.lastTrustedAt = s.lastTrustedAt ? std::optional<std::int64_t>(msOf(*s.lastTrustedAt)) : std::nullopt;
    row.policyVersion = s.policyVersion;
    row.updatedAt = t;
    return row;
}

}  // namespace

void upsertSkillStateOn(Connection& c, const SkillStateRow& s, const QDateTime& time) {
    const std::int64_t t = msOf(time);
    const SkillStatesCompanion update = stateValues(s, t);
    SkillStatesCompanion insert = update;
    insert.syncId = stableSyncId("skill-state:" + s.skillId + ":" + s.workspaceId);
    insert.skillId = s.skillId;
    insert.workspaceId = s.workspaceId;
    insert.createdAt = t;
    c.insert(SkillStates{}, insert, InsertMode::Insert,
             Upsert{{"skill_id", "workspace_id"}, toInsertable(update)});
}

QFuture<void> SkillDao::upsertState(const SkillStateRow& s, const QDateTime& time) {
    return db_.run<void>([s, time](Connection& c) { upsertSkillStateOn(c, s, time); });
}

std::optional<SkillStateRow> skillStateOn(Connection& c, const std::string& skillId,
                                          const std::string& workspaceId) {
    const auto rows = c.selectRows(
        SkillStates{},
        "SELECT * FROM skill_states WHERE skill_id = ? AND workspace_id = ? AND deleted_at IS NULL",
        {SqlValue(skillId), SqlValue(workspaceId)});
    if (rows.empty()) return std::nullopt;
    return toSkillStateRow(rows.front());
}

QFuture<std::optional<SkillStateRow>> SkillDao::stateForSkill(const std::string& skillId,
                                                              const std::string& workspaceId) {
    return db_.run<std::optional<SkillStateRow>>(
        [skillId, workspaceId](Connection& c) { return skillStateOn(c, skillId, workspaceId); });
}

std::int64_t insertSkillEvidenceOn(Connection& c, const NewSkillEvidence& e) {
    const std::int64_t at = msOf(e.at);
    SkillEvidenceCompanion row;
    row.syncId = newSyncIdAtMs(at);
    row.skillId = e.skillId;
    row.workspaceId = e.workspaceId;
    row.l2Code = e.l2Code;
    row.at = at;
    row.confidence = e.confidence;
    row.success = flag(e.success);
    row.contextKey = e.contextKey;
    row.sessionKey = e.sessionKey;
    row.delayedCheck = std::int64_t{0};
    row.source = e.source;
    row.createdAt = at;
    row.updatedAt = at;
    return c.insert(SkillEvidenceTable{}, row);
}

QFuture<std::int64_t> SkillDao::insertEvidence(const NewSkillEvidence& e) {
    return db_.run<std::int64_t>([e](Connection& c) { return insertSkillEvidenceOn(c, e); });
}

std::vector<SkillEvidenceRow> skillEvidenceOn(Connection& c, const std::string& skillId,
                                              const std::optional<std::string>& workspaceId) {
    SqlFilter filter;
    filter.add("skill_id = ?", {SqlValue(skillId)}).add("deleted_at IS NULL");
    std::vector<SqlValue> workspaceArgs;
    const std::string workspace = workspaceScope(workspaceId, workspaceArgs);
    filter.add(workspace, workspaceArgs);
    const std::string sql = "SELECT * FROM skill_evidence" + filter.where() + " ORDER BY at ASC, id ASC";
    std::vector<SkillEvidenceRow> out;
    for (const SkillEvidenceData& r : c.selectRows(SkillEvidenceTable{}, sql, filter.args))
        out.push_back(toSkillEvidenceRow(r));
    return out;
}

QFuture<std::vector<SkillEvidenceRow>> SkillDao::evidenceForSkill(
    const std::string& skillId, const std::optional<std::string>& workspaceId) {
    return db_.run<std::vector<SkillEvidenceRow>>(
        [skillId, workspaceId](Connection& c) { return skillEvidenceOn(c, skillId, workspaceId); });
}

}  // namespace tarvello::app
