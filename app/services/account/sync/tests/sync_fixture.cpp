#include "services/account/sync/tests/sync_fixture.hpp"

#include <QDir>

#include "engine/dao/sync_ids.hpp"
#include "engine/db/connection.hpp"
#include "services/account/sync/learner_sync_worker.hpp"

namespace tarvello::app::testing {
namespace {

// The required columns of each synced table, with plain values.
SyncJson defaultsFor(const std::string& table) {
    const std::int64_t t = kT0 - 86'400'000;
    const SyncJson stamps = {{"created_at", t}, {"updated_at", t}};
    SyncJson d;
    if (table == "captures")
        d = {{"title", "Morning read"},
             {"started_at", t},
             {"duration_s", 12.5},
             {"score", 81},
             {"audio_path", "/home/l/captures/a.wav"},
             {"transcript_json", R"({"words":[{"w":"think","score":70}]})"},
             {"l2_code", "en-US"},
             {"capture_mode", "free_speech"}};
    else if (table == "error_entries")
        d = {{"kind", "phoneme"},
             {"token", "think"},
             {"severity", "high"},
             {"summary", "θ said as s"},
             {"details", R"({"ipa":"θ"})"},
             {"time_bucket", 20'000},
             {"capture_mode", "free_speech"}};
    else if (table == "drill_attempts")
        d = {{"phoneme", "θ"}, {"started_at", t}, {"score", 60}, {"sentence_text", "Think thrice"}};
    else if (table == "word_occurrences")
        d = {{"word_index", 0},        {"l2_code", "en-US"},     {"token", "think"},
             {"token_norm", "think"},  {"expected_ipa", "θɪŋk"}, {"expected_ipa_norm", "θɪŋk"},
             {"capture_started_at", t}};
    else if (table == "word_repair_attempts")
        d = {{"session_id", "repair-1"}, {"l2_code", "en-US"},        {"token", "think"},
             {"expected_ipa", "θɪŋk"},   {"entry_point", "coach"},    {"attempt_number", 1},
             {"status", "passed"},       {"prompt_text", "Say think"}};
    else if (table == "exercise_session")
        d = {{"kind", "sound.drill"},
             {"status", "done"},
             {"started_at", t},
             {"word_list_json", R"(["think"])"}};
    else if (table == "exercise_attempt")
        d = {{"seq", 1}, {"status", "done"}, {"started_at", t}, {"target", "think"}, {"payload_json", "{}"}};
    else if (table == "app_preferences")
        d = {{"key", "sound_mastery.θ"}, {"value_json", "3"}};
    else if (table == "workout_plans")
        d = {{"day", "2025-10-08"}, {"l2_code", "en-US"}, {"situation", "daily"}, {"plan_json", "{}"}};
    else if (table == "skill_evidence")
        d = {{"skill_id", "sound:θ"},
             {"l2_code", "en-US"},
             {"at", t},
             {"confidence", "high"},
             {"success", 1},
             {"context_key", "drill"},
             {"session_key", "2025-10-08"},
             {"source", "workout:drill"}};
    else if (table == "skill_states")
        d = {{"skill_id", "sound:θ"},
             {"workspace_id", ""},
             {"l2_code", "en-US"},
             {"state", "introduced"},
             {"policy_version", 1}};
    else if (table == "motivation_impressions")
        d = {{"intent_id", "streak"}, {"surface", "home"}, {"at", t}};
    else if (table == "reward_transactions")
        d = {{"account_id", "acct"},   {"l2_code", "en-US"}, {"economy_version", 1},
             {"asset_id", "xp"},       {"amount", 10},       {"reason", "session_done"},
             {"source_type", "other"}, {"source_id", "x"}};
    else if (table == "challenges")
        d = {{"l2_code", "en-US"},
             {"kind", "week"},
             {"target", 5},
             {"stake", 10},
             {"state", "open"},
             {"started_at", t},
             {"ends_at", t + 604'800'000}};
    else if (table == "economy_language_state")
        d = {{"account_id", "acct"}, {"workspace_id", ""}, {"l2_code", "en-US"}, {"shields_owned", 1}};
    else if (table == "streak_protected_days")
        d = {{"account_id", "acct"}, {"workspace_id", ""}, {"l2_code", "en-US"}, {"local_day", "2025-10-08"}};
    for (const auto& [k, v] : stamps.items()) d[k] = v;
    return d;
}

}  // namespace

Device::Device(const QString& folder) : path_(QDir(folder).filePath(AppDatabase::fileName())) {
    QDir().mkpath(folder);
    db_ = wait(AppDatabase::openAt(path_));
}

Device::~Device() = default;

void Device::reopen() {
    db_.reset();
    wait(AppDatabase::closeAllShared());
    db_ = wait(AppDatabase::openAt(path_));
}

std::int64_t Device::insert(const std::string& table, const SyncJson& values) {
    SyncJson row = defaultsFor(table);
    for (const auto& [k, v] : values.items()) row[k] = v;
    if (!row.contains("sync_id")) {
        if (table == "app_preferences")
            row["sync_id"] = stableSyncId("preference:" + row["key"].get<std::string>());
        else
            row["sync_id"] = newSyncIdAtMs(kT0);
    }
    if (table == "reward_transactions") {
        if (!row.contains("source_event_id"))
            row["source_event_id"] = "event:" + row["sync_id"].get<std::string>();
        if (!row.contains("reward_transaction_id")) row["reward_transaction_id"] = row["sync_id"];
    }
    if (table == "streak_protected_days" && !row.contains("source_event_id"))
        row["source_event_id"] = "streak-event:" + row["sync_id"].get<std::string>();
    std::string columns, marks;
    std::vector<SqlValue> args;
    for (const auto& [k, v] : row.items()) {
        columns += (columns.empty() ? "" : ", ") + quoteIdentifier(k);
        marks += marks.empty() ? "?" : ", ?";
        args.push_back(sqlOfJson(v, k));
    }
    const std::string sql =
        "INSERT INTO " + quoteIdentifier(table) + " (" + columns + ") VALUES (" + marks + ")";
    return wait(db_->run<std::int64_t>([sql, args](Connection& c) {
        c.execute(sql, args);
        return c.raw().lastInsertRowId();
    }));
}

void Device::exec(const std::string& sql, const std::vector<SqlValue>& args) {
    wait(db_->run<void>([sql, args](Connection& c) { c.execute(sql, args); }));
}

std::vector<ResultRow> Device::rows(const std::string& sql, const std::vector<SqlValue>& args) {
    return wait(db_->run<std::vector<ResultRow>>([sql, args](Connection& c) { return c.select(sql, args); }));
}

SqlValue Device::value(const std::string& sql, const std::vector<SqlValue>& args) {
    const auto r = rows(sql, args);
    return r.empty() ? SqlValue() : r.front().values().front();
}

std::map<std::string, SyncJson> Device::comparable(const std::string& table) {
    static const std::map<std::string, std::string> parents{{"capture_id", "captures"},
                                                            {"source_capture_id", "captures"}};
    std::map<std::string, SyncJson> out;
    for (const ResultRow& r : rows("SELECT * FROM " + quoteIdentifier(table) + " WHERE deleted_at IS NULL")) {
        SyncJson row = SyncJson::object();
        for (std::size_t i = 0; i < r.names().size(); ++i) {
            const std::string& name = r.names()[i];
            if (name == "id" || name == "synced_at" || name == "audio_path") continue;
            const SqlValue& v = r.values()[i];
            std::string parent;
            if (parents.contains(name)) parent = parents.at(name);
            if (name == "session_id" && table == "exercise_attempt") parent = "exercise_session";
            if (!parent.empty() && !isNull(v))
                row[name] = jsonOfSql(value("SELECT sync_id FROM " + parent + " WHERE id = ?", {v}));
            else
                row[name] = jsonOfSql(v);
        }
        out[textForm(*r.find("sync_id"))] = row;
    }
    return out;
}

LearnerSyncStore::ScriptIds testScriptIds() {
    return [](const QString& language) {
        QSet<QString> ids;
        if (language == QStringLiteral("en-US")) ids.insert(QString::fromLatin1(kShippedScript));
        return QtFuture::makeReadyFuture(ids);
    };
}

std::unique_ptr<LearnerSyncStore> makeStore(Device& device, FakeClock& clock, StoreOptions options) {
    return std::make_unique<LearnerSyncStore>(device.shared(), options.passages, options.current,
                                              options.personalTexts, clock, testScriptIds());
}

SyncJson pulled(const std::string& kind, const std::string& syncId, std::int64_t revision, SyncJson payload,
                bool deleted) {
    return SyncJson{{"kind", kind},
                    {"syncId", syncId},
                    {"revision", revision},
                    {"deleted", deleted},
                    {"payload", std::move(payload)}};
}

QList<SyncJson> wireOf(const QList<LearnerSyncRecord>& records) {
    QList<SyncJson> out;
    for (const LearnerSyncRecord& r : records) out.push_back(r.json());
    return out;
}

const LearnerSyncRecord* findRecord(const QList<LearnerSyncRecord>& records, const std::string& kind,
                                    const std::string& syncId) {
    for (const LearnerSyncRecord& r : records)
        if (r.kind == kind && r.syncId == syncId) return &r;
    return nullptr;
}

void SyncTest::TearDown() {
    devices_.clear();
    wait(AppDatabase::closeAllShared());
}

Device& SyncTest::device(const QString& name) {
    auto& slot = devices_[name];
    if (!slot) slot = std::make_unique<Device>(dir_.filePath(name));
    return *slot;
}

}  // namespace tarvello::app::testing
