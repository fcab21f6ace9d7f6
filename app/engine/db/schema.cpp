#include "engine/db/schema.hpp"

#include <QDateTime>

#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <variant>

#include "util/ipa/ipa_display.hpp"

namespace tarvello::app {
namespace {

struct EntitySpec {
    EntityKind kind;
    const char* name;
    const char* indexSql;
};

const EntitySpec kEntities[] = {
    {EntityKind::Table, "captures", ""},
    {EntityKind::Table, "error_entries", ""},
    {EntityKind::Index, "error_entries_kind_token_idx",
     "CREATE INDEX error_entries_kind_token_idx ON error_entries (kind, token)"},
    {EntityKind::Index, "error_entries_created_idx",
     "CREATE INDEX error_entries_created_idx ON error_entries (created_at)"},
    {EntityKind::Index, "error_entries_kind_created_idx",
     "CREATE INDEX error_entries_kind_created_idx ON error_entries (kind, created_at DESC)"},
    {EntityKind::Index, "error_entries_capture_idx",
     "CREATE INDEX error_entries_capture_idx ON error_entries (capture_id)"},
    {EntityKind::Index, "error_entries_workspace_created_idx",
     "CREATE INDEX error_entries_workspace_created_idx ON error_entries (workspace_id, created_at)"},
    // Every library open asks which notation stamps its accent rows carry: answered from this index
    // alone, without a table read per row.
    {EntityKind::Index, "error_entries_notation_idx",
     "CREATE INDEX error_entries_notation_idx ON error_entries (kind, l2_code, target_notation_stamp, "
     "deleted_at)"},
    {EntityKind::Index, "captures_started_idx",
     "CREATE INDEX captures_started_idx ON captures (started_at DESC)"},
    {EntityKind::Index, "captures_workspace_started_idx",
     "CREATE INDEX captures_workspace_started_idx ON captures (workspace_id, started_at DESC)"},
    {EntityKind::Index, "captures_mode_started_idx",
     "CREATE INDEX captures_mode_started_idx ON captures (capture_mode, started_at DESC)"},
    // Every column but the stored analysis, so a day chart or an activity count reads the index alone:
    // in the table a take's later columns sit behind its analysis's overflow pages.
    {EntityKind::Index, "captures_day_idx",
     "CREATE INDEX captures_day_idx ON captures (workspace_id, started_at DESC, id DESC, deleted_at, "
     "l2_code, l1_code, title, duration_s, score, audio_path, sync_id, capture_mode, source_mode, "
     "created_at, updated_at, synced_at)"},
    // The same columns by start alone, for the list of every workspace's takes (History): its
    // window is one range of this index, newest first, with no table read and no sort.
    {EntityKind::Index, "captures_history_idx",
     "CREATE INDEX captures_history_idx ON captures (started_at DESC, id DESC, deleted_at, workspace_id, "
     "l2_code, l1_code, title, duration_s, score, audio_path, sync_id, capture_mode, source_mode, "
     "created_at, updated_at, synced_at)"},
    {EntityKind::Table, "drill_attempts", ""},
    {EntityKind::Index, "drill_attempts_phoneme_idx",
     "CREATE INDEX drill_attempts_phoneme_idx ON drill_attempts (phoneme, started_at DESC)"},
    {EntityKind::Table, "usage_events", ""},
    {EntityKind::Index, "usage_events_at_idx", "CREATE INDEX usage_events_at_idx ON usage_events (at DESC)"},
    {EntityKind::Index, "usage_events_synced_idx",
     "CREATE INDEX usage_events_synced_idx ON usage_events (synced_at)"},
    {EntityKind::Table, "app_preferences", ""},
    {EntityKind::Table, "word_occurrences", ""},
    {EntityKind::Index, "word_occurrences_lookup_idx",
     "CREATE INDEX word_occurrences_lookup_idx ON word_occurrences (workspace_id, l2_code, token_norm, "
     "expected_ipa_norm, capture_started_at DESC)"},
    {EntityKind::Index, "word_occurrences_capture_idx",
     "CREATE INDEX word_occurrences_capture_idx ON word_occurrences (capture_id, word_index)"},
    {EntityKind::Table, "word_repair_attempts", ""},
    {EntityKind::Index, "word_repair_session_idx",
     "CREATE INDEX word_repair_session_idx ON word_repair_attempts (session_id, l2_code, token, "
     "expected_ipa, attempt_number)"},
    {EntityKind::Index, "word_repair_source_idx",
     "CREATE INDEX word_repair_source_idx ON word_repair_attempts (source_capture_id, source_word_index, "
     "status)"},
    {EntityKind::Index, "word_repair_aggregate_idx",
     "CREATE INDEX word_repair_aggregate_idx ON word_repair_attempts (workspace_id, l2_code, token, "
     "expected_ipa, status)"},
    {EntityKind::Table, "coaching_cache", ""},
    {EntityKind::Table, "exercise_session", ""},
    {EntityKind::Index, "exercise_session_started_idx",
     "CREATE INDEX exercise_session_started_idx ON exercise_session (started_at DESC)"},
    {EntityKind::Index, "exercise_session_workspace_idx",
     "CREATE INDEX exercise_session_workspace_idx ON exercise_session (workspace_id, started_at DESC)"},
    {EntityKind::Index, "exercise_session_status_idx",
     "CREATE INDEX exercise_session_status_idx ON exercise_session (status)"},
    {EntityKind::Table, "exercise_attempt", ""},
    {EntityKind::Index, "exercise_attempt_session_idx",
     "CREATE UNIQUE INDEX exercise_attempt_session_idx ON exercise_attempt (session_id, seq)"},
    {EntityKind::Table, "sync_state", ""},
    {EntityKind::Table, "workout_plans", ""},
    {EntityKind::Index, "workout_plans_day_idx",
     "CREATE INDEX workout_plans_day_idx ON workout_plans (day, workspace_id)"},
    {EntityKind::Table, "skill_evidence", ""},
    {EntityKind::Index, "skill_evidence_skill_idx",
     "CREATE INDEX skill_evidence_skill_idx ON skill_evidence (skill_id, workspace_id, at DESC)"},
    {EntityKind::Table, "skill_states", ""},
    {EntityKind::Table, "motivation_impressions", ""},
    {EntityKind::Index, "motivation_impressions_intent_idx",
     "CREATE INDEX motivation_impressions_intent_idx ON motivation_impressions (intent_id, at DESC)"},
    {EntityKind::Table, "reward_transactions", ""},
    {EntityKind::Index, "reward_transactions_scope_idx",
     "CREATE INDEX reward_transactions_scope_idx ON reward_transactions (workspace_id, l2_code, asset_id, "
     "created_at DESC)"},
    {EntityKind::Table, "challenges", ""},
    {EntityKind::Index, "challenges_scope_idx",
     "CREATE INDEX challenges_scope_idx ON challenges (workspace_id, l2_code, state, started_at DESC)"},
    {EntityKind::Table, "economy_language_state", ""},
    {EntityKind::Index, "economy_language_state_scope_idx",
     "CREATE INDEX economy_language_state_scope_idx ON economy_language_state (workspace_id, l2_code)"},
    {EntityKind::Table, "streak_protected_days", ""},
    {EntityKind::Index, "streak_protected_days_scope_idx",
     "CREATE INDEX streak_protected_days_scope_idx ON streak_protected_days (workspace_id, l2_code, "
     "local_day)"},
    // The triggers below rebuild one word's day from its entries whenever one of them is written.
    {EntityKind::Index, "error_entries_token_created_idx",
     "CREATE INDEX error_entries_token_created_idx ON error_entries (token, created_at)"},
    {EntityKind::Table, "error_word_days", ""},
    {EntityKind::Index, "error_word_days_read_idx",
     "CREATE INDEX error_word_days_read_idx ON error_word_days (kind, day, workspace_id, l2_code)"},
    {EntityKind::Index, "error_word_days_key_idx",
     "CREATE INDEX error_word_days_key_idx ON error_word_days (token, day)"},
    {EntityKind::Table, "capture_slots", ""},
    {EntityKind::Index, "capture_slots_read_idx",
     "CREATE INDEX capture_slots_read_idx ON capture_slots (workspace_id, slot)"},
    {EntityKind::Index, "capture_slots_key_idx",
     "CREATE INDEX capture_slots_key_idx ON capture_slots (slot, workspace_id, l2_code)"},
};

std::string dayMs() {
    return std::to_string(kErrorWordDayMs);
}

// The entry's expected (or heard) IPA as the aggregates read it: a text under the key of an object,
// else none. CASE keeps json_type away from details that are not JSON, which it would reject.
std::string ipaOf(const std::string& details, const char* key) {
    const std::string path = std::string("'$.") + key + "'";
    return "(CASE WHEN json_valid(" + details + ") THEN CASE WHEN json_type(" + details + ", " + path +
           ") = 'text' THEN json_extract(" + details + ", " + path + ") END END)";
}

// Rebuilds the day of the word that row `r` (NEW or OLD) belongs to from the live entries.
std::string rebuildDayOf(const std::string& r) {
    const std::string day = "(" + r + ".created_at / " + dayMs() + ")";
    const std::string expected = ipaOf(r + ".details", "expected_ipa");
    return "DELETE FROM error_word_days WHERE token = " + r + ".token AND day = " + day + " AND kind = " + r +
           ".kind AND workspace_id IS " + r + ".workspace_id AND l2_code IS " + r +
           ".l2_code AND expected_ipa IS " + expected +
           "; INSERT INTO error_word_days (workspace_id, l2_code, kind, token, expected_ipa, day, count, "
           "last_seen, actual_ipa, newest_id) SELECT " +
           r + ".workspace_id, " + r + ".l2_code, " + r + ".kind, " + r + ".token, " + expected + ", " + day +
           ", sum(count), max(created_at), " + ipaOf("details", "actual_ipa") +
           ", id FROM error_entries WHERE token = " + r + ".token AND created_at >= " + day + " * " +
           dayMs() + " AND created_at < (" + day + " + 1) * " + dayMs() + " AND kind = 'accent' AND " + r +
           ".kind = 'accent' AND workspace_id IS " + r + ".workspace_id AND l2_code IS " + r +
           ".l2_code AND deleted_at IS NULL AND json_valid(details) AND " + ipaOf("details", "expected_ipa") +
           " IS " + expected + " HAVING count(*) > 0;";
}

std::vector<SchemaEntity> errorWordDayTriggers() {
    return {{EntityKind::Trigger, "error_word_days_insert",
             "CREATE TRIGGER error_word_days_insert AFTER INSERT ON error_entries WHEN NEW.kind = 'accent' "
             "BEGIN " +
                 rebuildDayOf("NEW") + " END"},
            {EntityKind::Trigger, "error_word_days_update",
             "CREATE TRIGGER error_word_days_update AFTER UPDATE ON error_entries WHEN OLD.kind = 'accent' "
             "OR NEW.kind = 'accent' BEGIN " +
                 rebuildDayOf("OLD") + " " + rebuildDayOf("NEW") + " END"},
            {EntityKind::Trigger, "error_word_days_delete",
             "CREATE TRIGGER error_word_days_delete AFTER DELETE ON error_entries WHEN OLD.kind = 'accent' "
             "BEGIN " +
                 rebuildDayOf("OLD") + " END"}};
}

std::string slotMs() {
    return std::to_string(kCaptureSlotMs);
}

// The live takes of slot `slot` in the workspace and language of `scope` (a row name, or the
// captures alias of a fill), as the columns of their capture_slots row.
std::string slotColumnsOf(const std::string& scope, const std::string& slot) {
    const std::string inSlot =
        " FROM captures WHERE workspace_id IS " + scope + ".workspace_id AND l2_code IS " + scope +
        ".l2_code AND started_at >= " + slot + " * " + slotMs() + " AND started_at < (" + slot + " + 1) * " +
        slotMs() + " AND deleted_at IS NULL";
    return "count(*), total(duration_s), count(score), coalesce(sum(score), 0), max(started_at), (SELECT "
           "title" +
           inSlot + " ORDER BY started_at DESC, id DESC LIMIT 1)" + inSlot;
}

// Rebuilds the slot that take `r` (NEW or OLD) belongs to from the live takes.
std::string rebuildSlotOf(const std::string& r) {
    const std::string slot = "(" + r + ".started_at / " + slotMs() + ")";
    return "DELETE FROM capture_slots WHERE slot = " + slot + " AND workspace_id IS " + r +
           ".workspace_id AND l2_code IS " + r +
           ".l2_code; INSERT INTO capture_slots (workspace_id, l2_code, slot, takes, duration_s, scored, "
           "score_sum, newest_started_at, newest_title) SELECT " +
           r + ".workspace_id, " + r + ".l2_code, " + slot + ", " + slotColumnsOf(r, slot) +
           " HAVING count(*) > 0;";
}

// Only the columns a slot is made of: a refined analysis or a sync stamp rebuilds nothing.
std::vector<SchemaEntity> captureSlotTriggers() {
    return {{EntityKind::Trigger, "capture_slots_insert",
             "CREATE TRIGGER capture_slots_insert AFTER INSERT ON captures BEGIN " + rebuildSlotOf("NEW") +
                 " END"},
            {EntityKind::Trigger, "capture_slots_update",
             "CREATE TRIGGER capture_slots_update AFTER UPDATE OF started_at, duration_s, score, title, "
             "workspace_id, l2_code, deleted_at ON captures BEGIN " +
                 rebuildSlotOf("OLD") + " " + rebuildSlotOf("NEW") + " END"},
            {EntityKind::Trigger, "capture_slots_delete",
             "CREATE TRIGGER capture_slots_delete AFTER DELETE ON captures BEGIN " + rebuildSlotOf("OLD") +
                 " END"}};
}

}  // namespace

const std::vector<SchemaEntity>& allSchemaEntities() {
    static const std::vector<SchemaEntity> all = [] {
        std::vector<SchemaEntity> out;
        for (const EntitySpec& e : kEntities)
            out.push_back(
                {e.kind, e.name,
                 e.kind == EntityKind::Table ? tableInfoNamed(e.name).createTableSql() : e.indexSql});
        for (SchemaEntity& trigger : errorWordDayTriggers()) out.push_back(std::move(trigger));
        for (SchemaEntity& trigger : captureSlotTriggers()) out.push_back(std::move(trigger));
        return out;
    }();
    return all;
}

const IndexInfo& indexNamed(const std::string& name) {
    static const std::vector<IndexInfo> indexes = [] {
        std::vector<IndexInfo> out;
        for (const SchemaEntity& e : allSchemaEntities())
            if (e.kind == EntityKind::Index) out.push_back({e.name, e.createSql});
        return out;
    }();
    for (const IndexInfo& i : indexes)
        if (i.name == name) return i;
    throw std::out_of_range("No index " + name);
}

const char* sqliteTypeOf(EntityKind kind) {
    switch (kind) {
        case EntityKind::Table:
            return "table";
        case EntityKind::Index:
            return "index";
        case EntityKind::Trigger:
            return "trigger";
    }
    return "table";
}

void refillErrorWordDays(Database& db) {
    db.execute("DELETE FROM error_word_days");
    db.execute(
        "INSERT INTO error_word_days (workspace_id, l2_code, kind, token, expected_ipa, day, count, "
        "last_seen, actual_ipa, newest_id) SELECT workspace_id, l2_code, kind, token, " +
        ipaOf("details", "expected_ipa") + " AS expected, created_at / " + dayMs() + " AS day, sum(count), " +
        "max(created_at), " + ipaOf("details", "actual_ipa") +
        ", id FROM error_entries WHERE kind = 'accent' AND deleted_at IS NULL AND json_valid(details) "
        "GROUP BY workspace_id, l2_code, kind, token, expected, day");
}

void refillCaptureSlots(Database& db) {
    db.execute("DELETE FROM capture_slots");
    const std::string slot = "(c.started_at / " + slotMs() + ")";
    db.execute(
        "INSERT INTO capture_slots (workspace_id, l2_code, slot, takes, duration_s, scored, score_sum, "
        "newest_started_at, newest_title) SELECT c.workspace_id, c.l2_code, " +
        slot +
        " AS s, count(*), total(c.duration_s), count(c.score), coalesce(sum(c.score), 0), "
        "max(c.started_at), (SELECT t.title FROM captures t WHERE t.workspace_id IS c.workspace_id AND "
        "t.l2_code IS c.l2_code AND t.started_at >= " +
        slot + " * " + slotMs() + " AND t.started_at < (" + slot + " + 1) * " + slotMs() +
        " AND t.deleted_at IS NULL ORDER BY t.started_at DESC, t.id DESC LIMIT 1) FROM captures c WHERE "
        "c.deleted_at IS NULL GROUP BY c.workspace_id, c.l2_code, s");
}

void Migrator::createTable(const std::string& table) {
    db_.execute(tableInfoNamed(table).createTableSql());
}

void Migrator::createIndex(const std::string& index) {
    db_.execute(indexNamed(index).createSql);
}

bool Migrator::columnExists(const std::string& table, const std::string& column) {
    for (const ResultRow& row : db_.select("PRAGMA table_info(" + quoteIdentifier(table) + ")")) {
        const auto* name = std::get_if<std::string>(&row.at("name"));
        if (name && *name == column) return true;
    }
    return false;
}

void Migrator::addDeclaredColumnIfMissing(const std::string& table, const std::string& column) {
    if (!columnExists(table, column)) db_.execute(tableInfoNamed(table).addColumnSql(column));
}

void Migrator::addColumnIfMissing(const std::string& table, const std::string& column,
                                  const std::string& definition) {
    if (columnExists(table, column)) return;
    db_.execute("ALTER TABLE " + quoteIdentifier(table) + " ADD COLUMN " + quoteIdentifier(column) + " " +
                definition);
}

bool Migrator::indexExists(const std::string& index) {
    return !db_.select("SELECT name FROM sqlite_master WHERE type = 'index' AND name = ?", {index}).empty();
}

void createSchema(Migrator& m) {
    // What a file torn by an earlier, non-atomic first open already holds is kept, not created twice.
    Database& db = m.database();
    std::set<std::string> present;
    for (const ResultRow& row :
         db.select("SELECT name FROM sqlite_master WHERE type IN ('table', 'index', 'trigger')"))
        if (const auto* name = std::get_if<std::string>(&row.at("name"))) present.insert(*name);
    for (const SchemaEntity& e : allSchemaEntities())
        if (!present.contains(e.name)) db.execute(e.createSql);
}

void dropAccentEntriesHeardAsExpected(Database& db, std::int64_t nowMs) {
    // Older versions stored a marker whose heard sound was its expected one as a slip; no reader
    // counts those any more. They are soft-deleted like a learner's deletion, so sync carries it.
    std::vector<SqlValue> ids;
    for (const ResultRow& row :
         db.select("SELECT id, details FROM error_entries WHERE kind = 'accent' AND deleted_at IS NULL")) {
        const auto* details = std::get_if<std::string>(&row.at("details"));
        if (!details) continue;
        const nlohmann::json d = nlohmann::json::parse(*details, nullptr, false);
        if (!d.is_object()) continue;
        const auto text = [&](const char* key) {
            const auto it = d.find(key);
            return it != d.end() && it->is_string() ? it->get<std::string>() : std::string();
        };
        if (heardAsExpected(text("actual_ipa"), text("expected_ipa"))) ids.push_back(row.at("id"));
    }
    for (const SqlValue& id : ids)
        db.execute("UPDATE error_entries SET deleted_at = ?, updated_at = ?, synced_at = NULL WHERE id = ?",
                   {SqlValue(nowMs), SqlValue(nowMs), id});
}

void upgradeSchema(Migrator& m, int from) {
    if (from < 2) {
        for (const char* t : {"workout_plans", "skill_evidence", "skill_states", "motivation_impressions"})
            m.createTable(t);
        for (const char* i :
             {"workout_plans_day_idx", "skill_evidence_skill_idx", "motivation_impressions_intent_idx"})
            m.createIndex(i);
    }
    if (from < 3) {
        m.createTable("reward_transactions");
        m.createIndex("reward_transactions_scope_idx");
    }
    if (from < 4) {
        m.createTable("challenges");
        m.createIndex("challenges_scope_idx");
    }
    if (from < 5) {
        m.addDeclaredColumnIfMissing("error_entries", "target_notation_stamp");
        m.addDeclaredColumnIfMissing("word_occurrences", "target_notation_stamp");
    }
    if (from < 6) {
        m.createTable("economy_language_state");
        m.createTable("streak_protected_days");
        for (const char* i : {"economy_language_state_scope_idx", "streak_protected_days_scope_idx"})
            if (!m.indexExists(i)) m.createIndex(i);
    }
    if (from < 7) {
        Database& db = m.database();
        for (const char* t :
             {"reward_transactions", "economy_language_state", "streak_protected_days", "sync_state"})
            m.createTable(t);
        m.addColumnIfMissing("reward_transactions", "sync_id", "TEXT NOT NULL DEFAULT ''");
        m.addColumnIfMissing("reward_transactions", "updated_at", "INTEGER NOT NULL DEFAULT 0");
        db.execute(
            "UPDATE reward_transactions SET sync_id = reward_transaction_id, updated_at = created_at "
            "WHERE sync_id = '' OR updated_at = 0");
        db.execute(
            "CREATE UNIQUE INDEX IF NOT EXISTS reward_transactions_sync_id_idx ON "
            "reward_transactions(sync_id)");
        m.addColumnIfMissing("economy_language_state", "sync_id", "TEXT NOT NULL DEFAULT ''");
        m.addColumnIfMissing("economy_language_state", "deleted_at", "INTEGER");
        m.addColumnIfMissing("economy_language_state", "synced_at", "INTEGER");
        db.execute(
            "UPDATE economy_language_state SET sync_id = 'economy-' || account_id || '-' || workspace_id "
            "|| '-' || l2_code WHERE sync_id = ''");
        db.execute(
            "CREATE UNIQUE INDEX IF NOT EXISTS economy_language_state_sync_id_idx "
            "ON economy_language_state(sync_id)");
        m.addColumnIfMissing("streak_protected_days", "sync_id", "TEXT NOT NULL DEFAULT ''");
        m.addColumnIfMissing("streak_protected_days", "updated_at", "INTEGER NOT NULL DEFAULT 0");
        m.addColumnIfMissing("streak_protected_days", "deleted_at", "INTEGER");
        m.addColumnIfMissing("streak_protected_days", "synced_at", "INTEGER");
        db.execute(
            "UPDATE streak_protected_days SET sync_id = 'streak-' || source_event_id, updated_at = "
            "created_at "
            "WHERE sync_id = '' OR updated_at = 0");
        db.execute(
            "CREATE UNIQUE INDEX IF NOT EXISTS streak_protected_days_sync_id_idx "
            "ON streak_protected_days(sync_id)");
        m.addColumnIfMissing("sync_state", "pull_cursor_at", "INTEGER");
        m.addColumnIfMissing("sync_state", "pull_cursor_id", "TEXT");
        m.addColumnIfMissing("sync_state", "pending_parent_json", "TEXT");
        m.addColumnIfMissing("sync_state", "retry_at", "INTEGER");
    }
    if (from < 8) {
        // The cache key gained the native language and the content version. The table only holds
        // coaching that can be made again, so it is rebuilt rather than copied.
        m.database().execute("DROP TABLE IF EXISTS coaching_cache");
        m.createTable("coaching_cache");
    }
    if (from < 9)
        for (const char* i : {"captures_day_idx", "error_entries_notation_idx"})
            if (!m.indexExists(i)) m.createIndex(i);
    if (from < 10) {
        // The error aggregates read a word's day instead of every entry; the days are filled from the
        // entries already stored, and the triggers keep them from then on.
        Database& db = m.database();
        m.createTable("error_word_days");
        for (const char* i :
             {"error_entries_token_created_idx", "error_word_days_read_idx", "error_word_days_key_idx"})
            if (!m.indexExists(i)) m.createIndex(i);
        for (const SchemaEntity& e : errorWordDayTriggers()) {
            db.execute("DROP TRIGGER IF EXISTS " + e.name);
            db.execute(e.createSql);
        }
        refillErrorWordDays(db);
    }
    if (from < 11) {
        // The practice days read a take slot instead of every take; the slots are filled from the
        // takes already stored, and the triggers keep them from then on.
        Database& db = m.database();
        m.createTable("capture_slots");
        for (const char* i : {"capture_slots_read_idx", "capture_slots_key_idx"})
            if (!m.indexExists(i)) m.createIndex(i);
        for (const SchemaEntity& e : captureSlotTriggers()) {
            db.execute("DROP TRIGGER IF EXISTS " + e.name);
            db.execute(e.createSql);
        }
        refillCaptureSlots(db);
    }
    if (from < 12)
        if (!m.indexExists("captures_history_idx")) m.createIndex("captures_history_idx");
    if (from < 13) dropAccentEntriesHeardAsExpected(m.database(), QDateTime::currentMSecsSinceEpoch());
    if (from < 14) {
        // The key gained the interface language the coaching is written in; the cached coaching can be
        // made again, so the table is rebuilt.
        m.database().execute("DROP TABLE IF EXISTS coaching_cache");
        m.createTable("coaching_cache");
    }
}

void rawSetup(Database& db) {
    db.execute("PRAGMA busy_timeout = 5000");
    db.execute("PRAGMA temp_store = MEMORY");
}

void openingStep(Database& db) {
    db.execute("PRAGMA foreign_keys = ON");
    db.execute("PRAGMA busy_timeout = 5000");
    // A take's stored analysis spans many overflow pages, and its later columns (workspace,
    // deletion) sit behind them: reading pages through a mapping spares a system call and a copy
    // per page, and a larger cache keeps a learner's takes in memory between screens.
    db.execute("PRAGMA mmap_size = 268435456");
    db.execute("PRAGMA cache_size = -16384");
}

bool holdsATableOfTheApp(Database& db) {
    std::set<std::string> ours;
    for (const SchemaEntity& e : allSchemaEntities())
        if (e.kind == EntityKind::Table) ours.insert(e.name);
    for (const ResultRow& row :
         db.select("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"))
        if (const auto* name = std::get_if<std::string>(&row.at("name")); name && ours.contains(*name))
            return true;
    return false;
}

namespace {

// Another program's file holds tables of its own and none of ours; a file an earlier first
// open tore holds some of ours, and an empty one none at all.
void refuseForeignFile(Database& db) {
    if (holdsATableOfTheApp(db)) return;
    if (!db.select("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' LIMIT 1")
             .empty())
        throw ForeignDatabaseError("not_tarvello_database: the file holds another program's tables");
}

}  // namespace

void runOpenSequence(Database& db) {
    rawSetup(db);
    refuseForeignFile(db);
    Migrator m(db);
    std::int64_t stored = db.userVersion();
    if (stored == 0) {
        // A new file gets its whole schema and its version in one transaction, so a kill or a full
        // disk leaves either an empty file or a complete one. The version is read again under the
        // write lock: another process may have created the schema meanwhile.
        db.execute("BEGIN IMMEDIATE");
        try {
            stored = db.userVersion();
            if (stored == 0) {
                createSchema(m);
                db.setUserVersion(schemaVersion);
            }
            db.execute("COMMIT");
        } catch (...) {
            try {
                db.execute("ROLLBACK");
            } catch (...) {
            }
            throw;
        }
        if (stored == 0) stored = schemaVersion;
    }
    if (stored != schemaVersion) upgradeSchema(m, static_cast<int>(stored));
    openingStep(db);
    if (stored != schemaVersion) db.setUserVersion(schemaVersion);
}

}  // namespace tarvello::app
