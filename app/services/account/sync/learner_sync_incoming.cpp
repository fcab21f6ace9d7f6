// The incoming side of the sync store: pulled records written with their conflict rules, parent
// mapping and kept local content; the sync state row; the skill states rebuilt from evidence.

#include <algorithm>
#include <cmath>

#include "engine/dao/sync_ids.hpp"
#include "engine/dao/workout_block_store.hpp"
#include "engine/db/connection.hpp"
#include "engine/db/db_row_types.hpp"
#include "services/account/sync/learner_sync_worker.hpp"
#include "services/workout/skill_stability.hpp"

namespace tarvello::app {
namespace {

int parentRank(const std::string& kind) {
    if (kind == "captures") return 0;
    if (kind == "exercise_session" || kind == "challenges" || kind == "workout_plans") return 1;
    return 2;
}

const std::vector<std::string>& naturalKeys(const std::string& kind) {
    static const std::map<std::string, std::vector<std::string>> keys{
        {"app_preferences", {"key"}},
        {"skill_states", {"skill_id", "workspace_id"}},
        {"economy_language_state", {"account_id", "workspace_id", "l2_code"}},
        {"streak_protected_days", {"account_id", "workspace_id", "l2_code", "local_day"}},
        {"workout_plans", {"workspace_id", "day"}},
        {"reward_transactions", {"source_event_id"}},
        {"word_occurrences", {"capture_id", "word_index"}},
    };
    static const std::vector<std::string> none;
    const auto it = keys.find(kind);
    return it == keys.end() ? none : it->second;
}

std::optional<std::int64_t> intOf(const SqlValue& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
    return std::nullopt;
}

}  // namespace

SqlValue sqlOfJson(const SyncJson& value, const std::string& column) {
    switch (value.type()) {
        case SyncJson::value_t::null:
            return SqlValue();
        case SyncJson::value_t::boolean:
            return SqlValue(std::int64_t{value.get<bool>() ? 1 : 0});
        case SyncJson::value_t::number_integer:
            return SqlValue(value.get<std::int64_t>());
        case SyncJson::value_t::number_unsigned:
            return SqlValue(static_cast<std::int64_t>(value.get<std::uint64_t>()));
        case SyncJson::value_t::number_float:
            return SqlValue(value.get<double>());
        case SyncJson::value_t::string:
            return SqlValue(value.get<std::string>());
        default:
            throw LearnerSyncTypeError("The pulled value of " + column + " is not a column value");
    }
}

// The parts of a pulled record, checked for the wire form.
struct PulledRecord {
    std::string kind;
    std::string syncId;
    std::int64_t revision = 0;
    bool deleted = false;
    const SyncJson* payload = nullptr;

    static PulledRecord read(const SyncJson& record) {
        if (!record.is_object()) throw LearnerSyncTypeError("A pulled sync record is not an object");
        const auto kind = record.find("kind");
        const auto syncId = record.find("syncId");
        const auto revision = record.find("revision");
        const auto payload = record.find("payload");
        if (kind == record.end() || !kind->is_string())
            throw LearnerSyncTypeError("A pulled sync record has no text kind");
        if (syncId == record.end() || !syncId->is_string())
            throw LearnerSyncTypeError("A pulled sync record has no text syncId");
        if (revision == record.end() || !revision->is_number())
            throw LearnerSyncTypeError("A pulled sync record has no numeric revision");
        if (payload == record.end() || !payload->is_object())
            throw LearnerSyncTypeError("A pulled sync record has no payload object");
        PulledRecord out;
        out.kind = kind->get<std::string>();
        out.syncId = syncId->get<std::string>();
        out.revision = revision->is_number_float()
                           ? static_cast<std::int64_t>(std::trunc(revision->get<double>()))
                           : revision->get<std::int64_t>();
        const auto deleted = record.find("deleted");
        out.deleted = deleted != record.end() && deleted->is_boolean() && deleted->get<bool>();
        out.payload = &*payload;
        const bool passage = out.kind == kPassageKind || out.kind == kPassageFolderKind;
        if (!passage && !isLearnerSyncTable(out.kind))
            throw LearnerSyncFormatError("Unsupported sync kind " + out.kind);
        return out;
    }
};

void checkPulledRecords(const QList<SyncJson>& records) {
    for (const SyncJson& record : records) (void)PulledRecord::read(record);
}

std::vector<SyncPassageApply> passageApplies(const LearnerSyncStore::State& state,
                                             const QList<SyncJson>& records,
                                             const QList<SyncJson>& localRows) {
    std::vector<SyncPassageApply> out;
    if (!state.personalTexts) return out;
    for (const SyncJson& record : records) {
        const PulledRecord pulled = PulledRecord::read(record);
        if (pulled.kind != kPassageKind && pulled.kind != kPassageFolderKind) continue;
        const SyncJson* local = nullptr;
        for (const SyncJson& row : localRows) {
            const auto id = row.find("id");
            if (id != row.end() && id->is_string() && id->get<std::string>() == pulled.syncId) {
                local = &row;
                break;
            }
        }
        const SyncTrackingRow* t = nullptr;
        if (state.tracking)
            if (const auto it = state.tracking->find(SyncWorker::key(pulled.kind, pulled.syncId));
                it != state.tracking->end())
                t = &it->second;
        if (local && t) {
            const auto payload = local->find("payload");
            const auto deleted = local->find("deleted");
            const std::string localFp = syncRecordFingerprint(
                payload != local->end() ? *payload : SyncJson(nullptr),
                deleted != local->end() && deleted->is_boolean() && deleted->get<bool>());
            if (!(localFp == t->fingerprint && (t->acked == localFp || t->revision < pulled.revision)))
                continue;
        }
        if (pulled.revision < (t ? t->revision : -1)) continue;
        const std::string fp = syncRecordFingerprint(*pulled.payload, pulled.deleted);
        out.push_back(
            {{pulled.kind, pulled.syncId, fp, pulled.revision},
             *pulled.payload,
             pulled.deleted,
             local ? QString::fromStdString(local->dump(-1, ' ', false, SyncJson::error_handler_t::replace))
                   : QStringLiteral("null")});
    }
    return out;
}

const std::vector<std::string>& SyncWorker::columnsOf(const std::string& table) {
    auto& columns = s_.columnsByTable[table];
    if (columns.empty())
        for (const ResultRow& row : c_.select("PRAGMA table_info(" + quoteIdentifier(table) + ")"))
            if (const auto* name = std::get_if<std::string>(&row.at("name"))) columns.push_back(*name);
    return columns;
}

std::optional<std::int64_t> SyncWorker::parentIdBySyncId(const std::string& table, const SyncJson& syncId) {
    const auto rows = c_.select("SELECT id FROM " + quoteIdentifier(table) + " WHERE sync_id = ? LIMIT 1",
                                {sqlOfJson(syncId, "sync_id")});
    if (rows.empty()) return std::nullopt;
    return intOf(rows.front().values().front());
}

std::optional<ResultRow> SyncWorker::findLocal(const std::string& kind, const std::string& identity,
                                               const SyncJson& payload) {
    auto rows = c_.select("SELECT * FROM " + quoteIdentifier(kind) + " WHERE sync_id = ? LIMIT 1",
                          {SqlValue(identity)});
    if (!rows.empty()) return std::move(rows.front());
    if (kind == "word_occurrences") {
        const auto capture = payload.find("capture_sync_id");
        if (capture != payload.end() && capture->is_string()) {
            const auto index = payload.find("word_index");
            rows = c_.select(
                "SELECT w.* FROM word_occurrences w JOIN captures c ON c.id = w.capture_id"
                " WHERE c.sync_id = ? AND w.word_index IS ? LIMIT 1",
                {SqlValue(capture->get<std::string>()),
                 index == payload.end() ? SqlValue() : sqlOfJson(*index, "word_index")});
            if (!rows.empty()) return std::move(rows.front());
        }
    }
    const auto& keys = naturalKeys(kind);
    if (keys.empty()) return std::nullopt;
    if (kind == "workout_plans") {
        const auto text = [&payload](const char* name) {
            const auto it = payload.find(name);
            return it == payload.end() ? std::string("null") : textForm(*it);
        };
        if (identity != stableSyncId("workout-plan:" + text("workspace_id") + ":" + text("day")))
            return std::nullopt;
    }
    std::string where;
    std::vector<SqlValue> args;
    for (const std::string& column : keys) {
        const auto it = payload.find(column);
        if (it == payload.end()) return std::nullopt;
        where += (where.empty() ? "" : " AND ") + quoteIdentifier(column) + " IS ?";
        args.push_back(sqlOfJson(*it, column));
    }
    rows = c_.select("SELECT * FROM " + quoteIdentifier(kind) + " WHERE " + where + " LIMIT 1", args);
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

void SyncWorker::rememberLocal(const std::string& kind, const std::string& identity, std::int64_t revision) {
    byIdMemo_.clear();
    auto rows = c_.select("SELECT * FROM " + quoteIdentifier(kind) + " WHERE sync_id = ? LIMIT 1",
                          {SqlValue(identity)});
    if (rows.empty()) return;
    const ResultRow& row = rows.front();
    Encoded encoded = encode(kind, row);
    const SqlValue* deletedAt = row.find("deleted_at");
    const std::string fp = syncRecordFingerprint(encoded.payload, deletedAt && !isNull(*deletedAt));
    track(kind, identity, fp, revision, fp, rawFingerprint(row));
}

bool SyncWorker::applyOne(const SyncJson& record) {
    byIdMemo_.clear();
    const PulledRecord pulled = PulledRecord::read(record);
    const std::string& kind = pulled.kind;
    const std::string& id = pulled.syncId;
    const std::int64_t revision = pulled.revision;
    // Own texts were applied through their store before the page's transaction.
    if (kind == kPassageKind || kind == kPassageFolderKind) return true;
    SyncJson payload = *pulled.payload;
    if (kind == "app_preferences") {
        const auto key = payload.find("key");
        if (!syncPreferenceAllowed(key == payload.end() ? "null" : textForm(*key))) return true;
    }
    std::optional<ResultRow> local = findLocal(kind, id, payload);
    std::optional<SyncTrackingRow> t;
    if (const SyncTrackingRow* found = tracking(kind, id)) t = *found;

    if (t) {
        const bool newer = revision > t->revision;
        if (!(revision >= t->revision && (local || !t->missingAt || newer))) return true;
    }
    if (local && t) {
        if (rawFingerprint(*local) != t->sourceFingerprint) return true;  // changed here since; pushed next
        if (t->acked != t->fingerprint && t->revision >= revision) return true;
        if (t->acked && t->fingerprint == syncRecordFingerprint(payload, pulled.deleted)) return true;
    }
    // A preference this device has never sent nor received (a guest's choice carried into the
    // account) keeps its value when it was set after the pulled one; it goes up next. One that
    // nobody set here (stamped 0 by the settings' start-up copy) gives way.
    if (local && !t && kind == "app_preferences") {
        const SqlValue* stamp = local->find("updated_at");
        const std::optional<std::int64_t> here = stamp ? intOf(*stamp) : std::nullopt;
        const auto there = payload.find("updated_at");
        if (here && there != payload.end() && there->is_number() &&
            *here > static_cast<std::int64_t>(there->get<double>()))
            return true;
    }
    const auto localKey = [&]() -> std::pair<std::string, SqlValue> {
        if (kind == "app_preferences") return {"key", *local->find("key")};
        return {"id", *local->find("id")};
    };

    if (pulled.deleted) {
        if (local) {
            if (!current()) return true;
            const auto [column, value] = localKey();
            c_.execute("UPDATE " + quoteIdentifier(kind) +
                           " SET deleted_at = ?, updated_at = ?, synced_at = ? WHERE " +
                           quoteIdentifier(column) + " = ?",
                       {SqlValue(revision), SqlValue(revision), SqlValue(revision), value});
            rememberLocal(kind, id, revision);
        } else {
            const std::string fp = syncRecordFingerprint(
                SyncJson::object({{"deleted_at", revision}, {"updated_at", revision}}), true);
            track(kind, id, fp, revision, fp, std::nullopt);
            setMissingAt(kind, id, revision);
        }
        return true;
    }

    const auto personal = payload.find("_personal");
    if (personal != payload.end() && *personal == true && !s_.personalTexts) {
        const auto& placeholders = syncPlaceholders(kind);
        if (!placeholders.empty()) {
            SyncJson names = SyncJson::array();
            for (const auto& [name, placeholder] : placeholders) {
                payload[name] = placeholder;
                names.push_back(name);
            }
            payload["_redacted"] = names;
        }
    }
    std::vector<std::string> redacted;
    if (const auto marked = payload.find("_redacted"); marked != payload.end()) {
        if (marked->is_array())
            for (const SyncJson& name : *marked)
                if (name.is_string()) redacted.push_back(name.get<std::string>());
        payload.erase("_redacted");
    }
    std::map<std::string, SyncJson> received;
    for (const std::string& name : redacted) received[name] = payload.value(name, SyncJson(nullptr));
    payload.erase("_personal");

    struct Parent {
        const char* wireKey;
        const char* column;
        const char* table;
    };
    static const Parent kParents[] = {{"capture_sync_id", "capture_id", "captures"},
                                      {"source_capture_sync_id", "source_capture_id", "captures"},
                                      {"session_sync_id", "session_id", "exercise_session"}};
    for (const Parent& p : kParents) {
        if (std::string(p.wireKey) == "session_sync_id" && kind != "exercise_attempt") continue;
        const auto it = payload.find(p.wireKey);
        if (it == payload.end()) continue;
        const SyncJson value = *it;
        payload.erase(p.wireKey);
        if (value.is_null()) {
            payload[p.column] = nullptr;
            continue;
        }
        const std::optional<std::int64_t> parentId = parentIdBySyncId(p.table, value);
        if (!parentId) return false;  // waits for its parent; nothing written
        payload[p.column] = *parentId;
    }
    if (const auto source = payload.find("_source_sync_id"); source != payload.end()) {
        const SyncJson value = *source;
        payload.erase("_source_sync_id");
        const auto type = payload.find("source_type");
        const std::string parentTable = rewardSourceParent(type != payload.end() ? textForm(*type) : "");
        if (!parentTable.empty()) {
            const std::optional<std::int64_t> parentId = parentIdBySyncId(parentTable, value);
            if (!parentId) return false;
            payload["source_id"] = std::to_string(*parentId);
        }
    }
    if (kind == "error_entries") {
        const auto arg = [&payload](const char* name) {
            const auto it = payload.find(name);
            return it == payload.end() ? SqlValue() : sqlOfJson(*it, name);
        };
        // A pulled entry that would merge with a local one of another identity gets a bucket of its own.
        if (!c_.select("SELECT 1 FROM error_entries WHERE kind IS ? AND token IS ? AND summary IS ? AND"
                       " time_bucket IS ? AND sync_id <> ? LIMIT 1",
                       {arg("kind"), arg("token"), arg("summary"), arg("time_bucket"), SqlValue(id)})
                 .empty())
            payload["time_bucket"] =
                -static_cast<std::int64_t>(std::stoull(sha256Hex(id).substr(0, 12), nullptr, 16));
    }
    if (kind == "exercise_attempt" && !local) {
        const auto session = payload.find("session_id");
        const auto seq = payload.find("seq");
        if (session != payload.end() && seq != payload.end()) {
            const SqlValue sessionId = sqlOfJson(*session, "session_id");
            if (!c_.select("SELECT 1 FROM exercise_attempt WHERE session_id = ? AND seq = ? LIMIT 1",
                           {sessionId, sqlOfJson(*seq, "seq")})
                     .empty()) {
                const auto top =
                    c_.select("SELECT MAX(seq) FROM exercise_attempt WHERE session_id = ?", {sessionId});
                const std::optional<std::int64_t> max =
                    top.empty() ? std::nullopt : intOf(top.front().values().front());
                payload["seq"] = max ? *max + 1 : 1;
            }
        }
    }

    const std::vector<std::string>& columns = columnsOf(kind);
    SyncJson kept = SyncJson::object();
    for (const auto& [name, value] : payload.items()) {
        if (name == "id" || name == "sync_id" || name == "synced_at" || name == "audio_path") continue;
        if (std::find(columns.begin(), columns.end(), name) != columns.end()) kept[name] = value;
    }
    if (local)
        for (const std::string& name : redacted)
            if (kept.contains(name))
                if (const SqlValue* value = local->find(name)) kept[name] = jsonOfSql(*value);
    kept["sync_id"] = id;
    kept["synced_at"] = kept.value("updated_at", SyncJson(nullptr));

    if (!current()) return true;
    std::vector<std::string> names;
    std::vector<SqlValue> args;
    for (const auto& [name, value] : kept.items()) {
        names.push_back(name);
        args.push_back(sqlOfJson(value, name));
    }
    if (!local) {
        std::string columnsText, marks;
        for (const std::string& name : names) {
            columnsText += (columnsText.empty() ? "" : ", ") + quoteIdentifier(name);
            marks += marks.empty() ? "?" : ", ?";
        }
        c_.execute("INSERT INTO " + quoteIdentifier(kind) + " (" + columnsText + ") VALUES (" + marks + ")",
                   args);
    } else {
        std::string sets;
        for (const std::string& name : names)
            sets += (sets.empty() ? "" : ", ") + quoteIdentifier(name) + " = ?";
        const auto [column, value] = localKey();
        args.push_back(value);
        c_.execute(
            "UPDATE " + quoteIdentifier(kind) + " SET " + sets + " WHERE " + quoteIdentifier(column) + " = ?",
            args);
    }
    track(kind, id, "", revision, std::nullopt, std::nullopt);
    SyncJson memory = SyncJson::object();
    for (const std::string& name : redacted) {
        const SqlValue* previous = local ? local->find(name) : nullptr;
        if (!local || (previous && jsonOfSql(*previous) == received[name])) memory[name] = received[name];
    }
    setRedactedJson(kind, id, memory.dump(-1, ' ', false, SyncJson::error_handler_t::replace));
    rememberLocal(kind, id, revision);
    return true;
}

QList<SyncJson> SyncWorker::apply(const QList<SyncJson>& records) {
    QList<SyncJson> sorted = records;
    std::stable_sort(sorted.begin(), sorted.end(), [](const SyncJson& a, const SyncJson& b) {
        const auto rank = [](const SyncJson& r) {
            const auto kind = r.is_object() ? r.find("kind") : r.end();
            return parentRank(kind != r.end() && kind->is_string() ? kind->get<std::string>()
                                                                   : std::string());
        };
        return rank(a) < rank(b);
    });
    QList<SyncJson> pending;
    for (const SyncJson& record : sorted) {
        if (!current()) return sorted;
        if (!applyOne(record)) pending.push_back(record);
    }
    return pending;
}

void SyncWorker::trackPassages(const std::vector<SyncPassageTrack>& tracks) {
    for (const SyncPassageTrack& t : tracks)
        track(t.kind, t.syncId, t.fingerprint, t.revision, t.fingerprint, std::nullopt);
}

LearnerSyncState SyncWorker::readState() {
    c_.execute("INSERT OR IGNORE INTO sync_state (target_table) VALUES (?)",
               {SqlValue(LearnerSyncStore::kSyncStateKey)});
    const auto rows = c_.select(
        "SELECT pull_cursor_at, pull_cursor_id, pending_parent_json, last_error FROM sync_state WHERE "
        "target_table = ?",
        {SqlValue(LearnerSyncStore::kSyncStateKey)});
    LearnerSyncState out;
    if (rows.empty()) return out;
    const auto& v = rows.front().values();
    out.cursorAt = intOf(v[0]);
    if (const auto* id = std::get_if<std::string>(&v[1])) out.cursorId = *id;
    if (const auto* error = std::get_if<std::string>(&v[3])) out.lastError = *error;
    if (const auto* text = std::get_if<std::string>(&v[2])) {
        const SyncJson pending = SyncJson::parse(*text, nullptr, false);
        if (!pending.is_array())
            throw LearnerSyncTypeError("The waiting learner sync records are not a JSON array");
        for (const SyncJson& element : pending)
            if (element.is_object()) out.pending.push_back(element);
    }
    return out;
}

void SyncWorker::writeState(const LearnerSyncPage& page, const QList<SyncJson>& pending) {
    SyncJson array = SyncJson::array();
    for (const SyncJson& record : pending) array.push_back(record);
    c_.execute("INSERT OR IGNORE INTO sync_state (target_table) VALUES (?)",
               {SqlValue(LearnerSyncStore::kSyncStateKey)});
    c_.execute(
        "UPDATE sync_state SET pull_cursor_at = ?, pull_cursor_id = ?, pending_parent_json = ?, last_error = "
        "NULL"
        " WHERE target_table = ?",
        {SqlValue(page.cursorAt), SqlValue(page.cursorId),
         SqlValue(array.dump(-1, ' ', false, SyncJson::error_handler_t::replace)),
         SqlValue(LearnerSyncStore::kSyncStateKey)});
}

bool SyncWorker::rebuildSkillStates() {
    const QDateTime now = utcFromMs(now_);
    bool wrote = false;
    for (const ResultRow& r :
         c_.select("SELECT DISTINCT skill_id, workspace_id, l2_code FROM skill_evidence")) {
        if (!current()) break;
        const auto& v = r.values();
        const std::string skill = textForm(v[0]);
        const std::optional<std::string> workspace = std::holds_alternative<std::string>(v[1])
                                                         ? std::optional(std::get<std::string>(v[1]))
                                                         : std::nullopt;
        const std::string language = textForm(v[2]);
        QList<SkillEvidence> evidence;
        for (const SkillEvidenceRow& row : skillEvidenceOn(c_, skill, workspace))
            evidence.append(SkillEvidence::fromRow(row));
        const SkillStabilitySnapshot snapshot = deriveSkillSnapshot(evidence, now);
        const std::optional<SkillStateRow> stored = skillStateOn(c_, skill, workspace.value_or(""));
        const auto ms = [](const std::optional<QDateTime>& t) {
            return t ? std::optional<std::int64_t>(msOf(*t)) : std::nullopt;
        };
        if (stored && stored->state == skillStabilityStateWire(snapshot.state) &&
            stored->refreshDue == snapshot.refreshDue &&
            stored->trustedSessions == snapshot.trustedSessions &&
            stored->trustedContexts == snapshot.trustedContexts &&
            stored->consecutiveMisses == snapshot.consecutiveMisses &&
            ms(stored->lastTrustedAt) == ms(snapshot.lastTrustedAt) && stored->policyVersion == 1)
            continue;
        if (!current()) break;
        upsertSkillStateOn(
            c_,
            snapshot.toRow(QString::fromStdString(skill), QString::fromStdString(workspace.value_or("")),
                           QString::fromStdString(language)),
            now);
        wrote = true;
    }
    return wrote;
}

}  // namespace tarvello::app
