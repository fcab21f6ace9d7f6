// The outgoing side of the sync store: identities, the payload of a local row, tracking rows,
// the collection and acknowledgements.

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <exception>
#include <thread>

#include "engine/dao/sync_ids.hpp"
#include "engine/db/connection.hpp"
#include "services/account/sync/learner_sync_worker.hpp"

namespace tarvello::app {
namespace {

const SqlValue* field(const ResultRow& row, const std::string& name) {
    return row.find(name);
}

// Only text counts: a missing column, a null and a number all come back empty, so callers can't
// tell them apart and supply their own default.
std::optional<std::string> textAt(const ResultRow& row, const std::string& name) {
    const SqlValue* v = row.find(name);
    if (!v) return std::nullopt;
    if (const auto* s = std::get_if<std::string>(v)) return *s;
    return std::nullopt;
}

std::optional<std::string> optionalText(const SqlValue& v) {
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    return std::nullopt;
}

std::optional<std::int64_t> optionalInt(const SqlValue& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
    return std::nullopt;
}

// Succeeds only when the whole text is one number that fits 64 bits: "17" gives 17, while "",
// "17a", " 17" and an overflowing number give nothing. The leading plus is cut off because
// std::from_chars does not accept one.
std::optional<std::int64_t> integerText(const std::string& text) {
    std::string_view digits = text;
    if (digits.starts_with('+')) digits.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// Edits the value in place and goes down through nested objects and arrays. A matching key goes
// together with everything under it, so the recursion runs only for keys that stay.
void dropAudioPaths(SyncJson& value) {
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end();) {
            if (isAudioPathKey(it.key())) {
                // erase returns the iterator after the removed entry, so this branch must not
                // advance it again or the next key would go unchecked.
                it = value.erase(it);
            } else {
                dropAudioPaths(*it);
                ++it;
            }
        }
    } else if (value.is_array()) {
        for (SyncJson& element : value) dropAudioPaths(element);
    }
}

// The pattern is anchored at both ends and ignores case, with at most one character allowed
// between the word parts: "MyPitch", "my-pitch" and "free speak" match, "pitch practice" does not.
const QRegularExpression& personalSessionKinds() {
    static const QRegularExpression pattern(
        QStringLiteral("^(my.?pitch|pitch|free.?spe(ech|ak)|bicycle|custom|passage|reading)$"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

}  // namespace

// The plain text used inside identity strings: 7 gives "7" and text goes without quotes. A value
// that is neither integer, text nor double becomes "null". Doubles take the JSON spelling so that
// this overload and the one for JSON agree. Changing a form here changes the identities built from
// it.
std::string textForm(const SqlValue& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
    if (const auto* s = std::get_if<std::string>(&value)) return *s;
    if (std::holds_alternative<double>(value)) return jsonOfSql(value).dump();
    return "null";
}

std::string textForm(const SyncJson& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return "null";
    return value.dump();
}

// The key must hold one of the words with "path" somewhere after it, in any case: "audioFilePath"
// and "wav_path" match, "path_audio" does not. Looking only at the first hit of a word is enough,
// because it leaves the longest remainder in which to find "path".
bool isAudioPathKey(std::string_view key) {
    std::string lower(key);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    for (const std::string_view word : {"audio", "wav", "recording"}) {
        const auto at = lower.find(word);
        if (at != std::string::npos && lower.find("path", at + word.size()) != std::string::npos) return true;
    }
    return false;
}

// Text that contains "path" and parses is written out again in compact form even when no key was
// dropped, so its whitespace can differ from the stored text.
std::string withoutAudioPaths(const std::string& text) {
    // No key can name an audio path without the letters "path": such a text goes as it is.
    constexpr std::string_view kPath = "path";
    const auto hasPath =
        std::search(text.begin(), text.end(), kPath.begin(), kPath.end(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    if (hasPath == text.end()) return text;
    // With exceptions switched off, a parse failure yields a discarded value. Such text is
    // returned unchanged instead of failing the whole row.
    SyncJson value = SyncJson::parse(text, nullptr, false);
    if (value.is_discarded()) return text;
    dropAudioPaths(value);
    // The replace handler substitutes invalid UTF-8; the default handler would throw here.
    return value.dump(-1, ' ', false, SyncJson::error_handler_t::replace);
}

const std::vector<std::pair<std::string, SyncJson>>& syncPlaceholders(const std::string& table) {
    static const std::map<std::string, std::vector<std::pair<std::string, SyncJson>>> placeholders{
        {"captures", {{"title", "Practice"}, {"transcript_json", "{}"}}},
        {"error_entries", {{"summary", "Practice feedback"}, {"details", "{}"}}},
        {"drill_attempts", {{"sentence_text", ""}}},
        {"word_repair_attempts", {{"prompt_text", nullptr}}},
        {"exercise_session", {{"word_list_json", nullptr}}},
        {"exercise_attempt", {{"target", nullptr}, {"payload_json", nullptr}}},
    };
    static const std::vector<std::pair<std::string, SyncJson>> none;
    const auto it = placeholders.find(table);
    return it == placeholders.end() ? none : it->second;
}

// Maps a reward's source type to the table its source_id points into. An unknown type gives an
// empty string, on which lookUpParents skips the lookup and the source id travels as stored.
std::string rewardSourceParent(const std::string& sourceType) {
    if (sourceType == "practice_session") return "exercise_session";
    if (sourceType == "challenge") return "challenges";
    if (sourceType == "workout_plan") return "workout_plans";
    return {};
}

// Hashes the row as it lies in the local table, including local numbers such as id, whereas the
// payload fingerprint covers what is sent. collectTables stores it as the source fingerprint. The
// columns synced_at and audio_path are left out, so a change to them alone does not alter the
// result.
std::string rawFingerprint(const ResultRow& row) {
    // Every row of one query shares its column names: their sorted order is worked out once.
    thread_local std::vector<std::string> lastNames;
    // Holds indices into the row's values, sorted by column name. Columns id, b, a, synced_at give
    // 2, 1, 0, so the hashed text does not depend on the table's column order. Both caches are
    // thread_local because collectTables calls this from several threads at once.
    thread_local std::vector<std::size_t> order;
    const auto& names = row.names();
    if (lastNames != names) {
        order.clear();
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] != "synced_at" && names[i] != "audio_path") order.push_back(i);
        std::sort(order.begin(), order.end(),
                  [&](std::size_t a, std::size_t b) { return names[a] < names[b]; });
        lastNames = names;
    }
    std::string text;
    text.reserve(512);
    text.push_back('{');
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (k) text.push_back(',');
        appendCanonicalString(names[order[k]], text);
        text.push_back(':');
        appendCanonicalJson(row.values()[order[k]], text);
    }
    text.push_back('}');
    return sha256Hex(text);
}

// ---- tracking rows

void SyncWorker::createTrackingTable() {
    c_.execute(
        "CREATE TABLE IF NOT EXISTS learner_sync_tracking (kind TEXT NOT NULL, sync_id TEXT NOT NULL,"
        " fingerprint TEXT NOT NULL, acked TEXT, revision INTEGER NOT NULL, missing_at INTEGER,"
        " source_fingerprint TEXT, redacted_json TEXT, PRIMARY KEY (kind, sync_id))");
}

// Loads the table on first use and afterwards serves the copy kept in s_. From then on track,
// setMissingAt, setRedactedJson and acknowledge must write both the table and this copy, or the
// two drift apart.
std::unordered_map<std::string, SyncTrackingRow>& SyncWorker::trackingRows() {
    if (!s_.tracking) {
        createTrackingTable();
        // Filled locally and moved into s_ only once complete, so an exception halfway leaves the
        // cache unset and the next call reads everything again.
        std::unordered_map<std::string, SyncTrackingRow> rows;
        rows.reserve(static_cast<std::size_t>(
            optionalInt(c_.select("SELECT COUNT(*) FROM learner_sync_tracking").front().values().front())
                .value_or(0)));
        // Streamed: the table holds a row for every record there is.
        Statement st(c_.raw().handle(),
                     "SELECT kind, sync_id, fingerprint, acked, revision, missing_at,"
                     " source_fingerprint, redacted_json FROM learner_sync_tracking");
        while (st.step()) {
            SyncTrackingRow t;
            t.fingerprint = optionalText(st.column(2)).value_or("");
            t.acked = optionalText(st.column(3));
            t.revision = optionalInt(st.column(4)).value_or(0);
            t.missingAt = optionalInt(st.column(5));
            t.sourceFingerprint = optionalText(st.column(6));
            t.redactedJson = optionalText(st.column(7));
            rows.emplace(
                key(optionalText(st.column(0)).value_or(""), optionalText(st.column(1)).value_or("")),
                std::move(t));
        }
        s_.tracking = std::move(rows);
    }
    return *s_.tracking;
}

// The pointer leads into the cached map. Inserting other rows does not move an unordered_map's
// elements, so it survives a later track call, but the content it shows changes when the same row
// is tracked again.
const SyncTrackingRow* SyncWorker::tracking(const std::string& kind, const std::string& syncId) {
    auto& rows = trackingRows();
    const auto it = rows.find(key(kind, syncId));
    return it == rows.end() ? nullptr : &it->second;
}

// Inserts or updates one row. The update leaves missing_at and redacted_json alone, and passing no
// source fingerprint keeps the stored one. The cached copy is changed after the statement, so a
// failing write does not leave memory ahead of the table.
void SyncWorker::track(const std::string& kind, const std::string& syncId, const std::string& fingerprint,
                       std::int64_t revision, const std::optional<std::string>& acked,
                       const std::optional<std::string>& sourceFingerprint) {
    const auto orNull = [](const std::optional<std::string>& v) { return v ? SqlValue(*v) : SqlValue(); };
    c_.execute(
        "INSERT INTO learner_sync_tracking (kind, sync_id, fingerprint, acked, revision, source_fingerprint)"
        " VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (kind, sync_id) DO UPDATE SET"
        " fingerprint = excluded.fingerprint, acked = excluded.acked, revision = excluded.revision,"
        " source_fingerprint = COALESCE(excluded.source_fingerprint, "
        "learner_sync_tracking.source_fingerprint)",
        {SqlValue(kind), SqlValue(syncId), SqlValue(fingerprint), orNull(acked), SqlValue(revision),
         orNull(sourceFingerprint)});
    SyncTrackingRow& row = trackingRows()[key(kind, syncId)];
    row.fingerprint = fingerprint;
    row.acked = acked;
    row.revision = revision;
    // Mirrors the COALESCE in the statement above: an absent value must not clear the one already
    // held.
    if (sourceFingerprint) row.sourceFingerprint = sourceFingerprint;
}

// The statement only updates, so the row must already be tracked; collectDeletions takes its keys
// from the tracking rows themselves.
void SyncWorker::setMissingAt(const std::string& kind, const std::string& syncId, std::int64_t at) {
    c_.execute("UPDATE learner_sync_tracking SET missing_at = ? WHERE kind = ? AND sync_id = ?",
               {SqlValue(at), SqlValue(kind), SqlValue(syncId)});
    trackingRows()[key(kind, syncId)].missingAt = at;
}

void SyncWorker::setRedactedJson(const std::string& kind, const std::string& syncId,
                                 const std::string& json) {
    c_.execute("UPDATE learner_sync_tracking SET redacted_json = ? WHERE kind = ? AND sync_id = ?",
               {SqlValue(json), SqlValue(kind), SqlValue(syncId)});
    trackingRows()[key(kind, syncId)].redactedJson = json;
}

// Decides whether a record has to be sent. It returns nothing, and writes nothing, when this very
// fingerprint is already acknowledged. Otherwise it records fingerprint and revision before
// handing the record out, so that acknowledge can later match it. Callers that have already hashed
// the payload pass the fingerprint to save the work.
std::optional<LearnerSyncRecord> SyncWorker::prepare(const std::string& kind, const std::string& identity,
                                                     SyncJson payload, bool deleted,
                                                     const std::optional<std::string>& sourceFingerprint,
                                                     std::optional<std::string> fingerprint) {
    const std::string fp = fingerprint ? std::move(*fingerprint) : syncRecordFingerprint(payload, deleted);
    const SyncTrackingRow* row = tracking(kind, identity);
    if (row && row->acked == fp) return std::nullopt;
    std::int64_t revision = row ? row->revision : 0;
    // An unchanged record keeps its revision, so a failed push is repeated as it was.
    if (!row || row->fingerprint != fp) revision = std::max(revision + 1, now_);
    const std::optional<std::string> acked = row ? row->acked : std::nullopt;
    // The previous acknowledgement is carried over unchanged. It now differs from the new
    // fingerprint, which is what keeps the record pending until acknowledge is called for it.
    track(kind, identity, fp, revision, acked, sourceFingerprint);
    return LearnerSyncRecord{kind, identity, fp, revision, deleted, std::move(payload)};
}

// ---- identities and payloads

std::string SyncWorker::identity(const std::string& table, const ResultRow& row) const {
    const auto joined = [&row](const char* prefix, std::initializer_list<const char*> columns) {
        std::string text = prefix;
        bool first = true;
        for (const char* column : columns) {
            if (!first) text += ":";
            first = false;
            const SqlValue* v = row.find(column);
            text += v ? textForm(*v) : "null";
        }
        return stableSyncId(text);
    };
    if (table == "app_preferences") return joined("preference:", {"key"});
    if (table == "skill_states") return joined("skill:", {"skill_id", "workspace_id"});
    if (table == "economy_language_state")
        return joined("economy:", {"account_id", "workspace_id", "l2_code"});
    if (table == "streak_protected_days")
        return joined("streak:", {"account_id", "workspace_id", "l2_code", "local_day"});
    return textAt(row, "sync_id").value_or("");
}

// Returns null only for a null id. A row that does not exist gives an entry with no row in it, and
// for integer ids that miss is remembered too, so many children of a deleted parent cost one
// query.
SyncWorker::MemoRow* SyncWorker::memoById(const std::string& table, const SqlValue& id) {
    if (isNull(id)) return nullptr;
    const auto read = [&] {
        MemoRow m;
        auto rows = c_.select("SELECT * FROM " + quoteIdentifier(table) + " WHERE id = ? LIMIT 1", {id});
        if (!rows.empty()) m.row = std::move(rows.front());
        return m;
    };
    const auto* number = std::get_if<std::int64_t>(&id);
    if (!number) {
        // Ids that are not integers share this single slot, so the returned pointer is good only
        // until the next such lookup.
        unmemoised_ = read();
        return &*unmemoised_;
    }
    auto& rows = byIdMemo_[table];
    auto it = rows.find(*number);
    if (it == rows.end()) it = rows.emplace(*number, read()).first;
    return &it->second;
}

// Folds the null id and the remembered miss into one null result for callers that need just the
// row.
const ResultRow* SyncWorker::byId(const std::string& table, const SqlValue& id) {
    MemoRow* m = memoById(table, id);
    return m && m->row ? &*m->row : nullptr;
}

const std::set<std::string>& SyncWorker::builtInScripts(const std::string& language) const {
    // Loaded on the UI thread before the work began; a language met only now has none.
    static const std::set<std::string> none;
    // Looked up with find, not the index operator: this runs on several encoding threads at once,
    // and an insertion here would be a data race.
    const auto it = s_.scriptIdsByLanguage.find(language);
    return it == s_.scriptIdsByLanguage.end() ? none : it->second;
}

// Drills are not personal, and neither is reading a script built in for the capture's language.
// Everything else is, including a capture without a mode, a script_reading without a source, and a
// script in a language that has no loaded list.
bool SyncWorker::personalCapture(const ResultRow& capture) const {
    const std::optional<std::string> mode = textAt(capture, "capture_mode");
    if (mode == "drill") return false;
    const std::optional<std::string> source = textAt(capture, "source_mode");
    if (mode == "script_reading" && source) {
        const std::string language = textAt(capture, "l2_code").value_or("en-US");
        return !builtInScripts(language).contains(*source);
    }
    return true;
}

// The source capture decides when it can be found. Only without one does the session's own kind
// count, and a missing kind becomes "null", which the pattern does not match.
bool SyncWorker::personalSession(const ResultRow& session) {
    if (const SqlValue* source = field(session, "source_capture_id"))
        if (const ResultRow* capture = byId("captures", *source)) return personalCapture(*capture);
    const SqlValue* kind = field(session, "kind");
    const QString text = QString::fromStdString(kind ? textForm(*kind) : "null");
    return personalSessionKinds().match(text).hasMatch();
}

namespace {

struct ParentColumn {
    const char* column;
    const char* parent;
    const char* wireKey;
};

// The parent references a table's rows carry, in wire order.
const std::vector<ParentColumn>& parentColumnsOf(const std::string& table) {
    static const std::map<std::string, std::vector<ParentColumn>> columns{
        {"error_entries", {{"capture_id", "captures", "capture_sync_id"}}},
        {"drill_attempts", {{"capture_id", "captures", "capture_sync_id"}}},
        {"word_occurrences", {{"capture_id", "captures", "capture_sync_id"}}},
        {"word_repair_attempts", {{"source_capture_id", "captures", "source_capture_sync_id"}}},
        {"exercise_session", {{"source_capture_id", "captures", "source_capture_sync_id"}}},
        {"exercise_attempt", {{"session_id", "exercise_session", "session_sync_id"}}},
    };
    static const std::vector<ParentColumn> none;
    const auto it = columns.find(table);
    return it == columns.end() ? none : it->second;
}

}  // namespace

// Gathers everything about a row that needs the connection, so that encodeWith can later run from
// memory on another thread. It must therefore run on the thread that uses the connection, before
// the encoding starts.
SyncWorker::ParentFacts SyncWorker::lookUpParents(const std::string& table, const ResultRow& row) {
    ParentFacts facts;
    for (const ParentColumn& p : parentColumnsOf(table)) {
        const SqlValue* value = row.find(p.column);
        if (!value) continue;
        MemoRow* parent = memoById(p.parent, *value);
        if (parent && parent->row) {
            // The verdict is kept beside the remembered parent, so a capture with hundreds of word
            // occurrences is judged once. The tables listed have only captures and
            // exercise_session as parents, which is why two cases are enough.
            if (!parent->personal)
                parent->personal = std::string(p.parent) == "captures" ? personalCapture(*parent->row)
                                                                       : personalSession(*parent->row);
            facts.parents.push_back({p.column, p.wireKey, identity(p.parent, *parent->row)});
            facts.personal = *parent->personal;
        } else {
            // A parent that can't be found still yields an entry: the wire key is then sent as
            // null and the local number is dropped. It says nothing about whether the row is
            // personal.
            facts.parents.push_back({p.column, p.wireKey, nullptr});
        }
    }
    // Placed after the loop because a session's own verdict replaces the one taken from its
    // capture; it also covers sessions that have no capture.
    if (table == "exercise_session") facts.personal = personalSession(row);
    if (table == "reward_transactions") {
        const std::string parentTable = rewardSourceParent(textAt(row, "source_type").value_or(""));
        // A reward points at its source through text, so "17" with source type "challenge" leads
        // to row 17 of challenges. Text that is not a whole number leaves rewardParent unset.
        const std::optional<std::int64_t> sourceId = integerText(textAt(row, "source_id").value_or(""));
        if (!parentTable.empty() && sourceId)
            if (const ResultRow* parent = byId(parentTable, SqlValue(*sourceId)))
                facts.rewardParent = identity(parentTable, *parent);
    }
    return facts;
}

// For a single row, with lookups and encoding in one call. It may query the connection, so it is
// not for the encoding threads.
SyncWorker::Encoded SyncWorker::encode(const std::string& table, const ResultRow& row,
                                       const std::string* rowIdentity) {
    return encodeWith(table, row, rowIdentity ? *rowIdentity : identity(table, row),
                      lookUpParents(table, row));
}

// Turns a row into its wire form: local ids go, parent numbers become parent identities, audio
// paths are removed and personal texts may be masked. It runs on several threads, so it must only
// read shared state. The tracking rows have to be loaded beforehand, because s_.tracking is
// dereferenced here and a const method can't load them.
SyncWorker::Encoded SyncWorker::encodeWith(const std::string& table, const ResultRow& row,
                                           const std::string& rowIdentity, const ParentFacts& facts) const {
    Encoded out;
    SyncJson& payload = out.payload;
    payload = SyncJson::object();
    // Column names are unique, so they are appended without the map's search.
    auto& entries = static_cast<std::vector<std::pair<const std::string, SyncJson>>&>(
        payload.get_ref<SyncJson::object_t&>());
    const auto& names = row.names();
    entries.reserve(names.size() + 2);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        if (name == "id" || name == "sync_id" || name == "synced_at" || name == "audio_path") continue;
        entries.emplace_back(name, jsonOfSql(row.values()[i]));
    }
    bool personal = table == "captures" && personalCapture(row);
    for (const ParentFacts::Parent& p : facts.parents) {
        // The local number means nothing outside this database. A drill attempt with capture_id 12
        // loses that field and gets capture_sync_id, holding the capture's identity, at the end of
        // the object.
        payload.erase(p.column);
        payload[p.wireKey] = p.identity;
    }
    if (facts.personal) personal = *facts.personal;
    if (table == "error_entries") {
        const SqlValue* capture = row.find("capture_id");
        // An error entry without a capture has no parent to decide for it, so its own mode does:
        // everything but "drill" is personal, a missing mode included.
        if (!capture || isNull(*capture)) personal = textAt(row, "capture_mode") != "drill";
    }
    if (table == "reward_transactions" && facts.rewardParent) {
        const std::string& parentId = *facts.rewardParent;
        payload["source_id"] = parentId;
        const std::string stored = textAt(row, "source_event_id").value_or("");
        const std::string account = textAt(row, "account_id").value_or("null");
        if (stored.starts_with("session:")) {
            // Rebuilt wholly from the row's columns, with the parent's identity where the local
            // number stood: account "a", parent "p", reason "r" and asset "x" give
            // "session:a:p:r:x". Columns that are not text appear as "null".
            payload["source_event_id"] = "session:" + account + ":" + parentId + ":" +
                                         textAt(row, "reason").value_or("null") + ":" +
                                         textAt(row, "asset_id").value_or("null");
        } else if (stored.starts_with("challenge:")) {
            // Only the part after the last colon survives from the stored id:
            // "challenge:a:17:gold" with parent "p" becomes "challenge:a:p:gold". Running it again
            // on the result gives the same text, so a rewritten row stays stable.
            payload["source_event_id"] =
                "challenge:" + account + ":" + parentId + ":" + stored.substr(stored.rfind(':') + 1);
        }
    }
    for (const char* column : {"transcript_json", "details", "payload_json"}) {
        const auto it = payload.find(column);
        if (it != payload.end() && it->is_string()) *it = withoutAudioPaths(it->get<std::string>());
    }

    // Fields that still hold the placeholder an earlier redacted pull stored stay marked.
    SyncJson redacted = SyncJson::array();
    const SyncTrackingRow* t = nullptr;
    if (const auto it = s_.tracking->find(key(table, rowIdentity)); it != s_.tracking->end()) t = &it->second;
    if (t && t->redactedJson) {
        const SyncJson memory = SyncJson::parse(*t->redactedJson, nullptr, false);
        if (memory.is_object())
            for (const auto& [name, placeholder] : memory.items()) {
                const SqlValue* value = row.find(name);
                // The mark holds only while the column still equals the placeholder. Once the
                // local value changes, the field travels as real content without the mark.
                if (value && jsonOfSql(*value) == placeholder) redacted.push_back(name);
            }
    }
    if (personal) {
        payload["_personal"] = true;
        const auto& placeholders = syncPlaceholders(table);
        if (!s_.personalTexts && !placeholders.empty()) {
            // The list starts afresh because the placeholders now overwrite these fields whatever
            // they held; adding to the earlier list could name a field twice.
            redacted = SyncJson::array();
            for (const auto& [name, placeholder] : placeholders) {
                payload[name] = placeholder;
                redacted.push_back(name);
            }
        }
    }
    if (!redacted.empty()) payload["_redacted"] = redacted;
    out.personal = personal;
    return out;
}

// ---- the operations

std::set<std::string> SyncWorker::captureLanguages() {
    std::set<std::string> out;
    for (const ResultRow& r : c_.select("SELECT DISTINCT COALESCE(l2_code, 'en-US') AS l FROM captures"))
        if (auto text = optionalText(r.values().front())) out.insert(*text);
    return out;
}

// Gives rows ids that follow from their content. Rows that already carry the right id are skipped,
// so a run that stopped partway can simply be repeated.
void SyncWorker::initializeIdentities() {
    createTrackingTable();
    for (const std::string table : {"app_preferences", "skill_states", "economy_language_state",
                                    "streak_protected_days", "workout_plans"}) {
        for (const ResultRow& row : c_.select("SELECT * FROM " + quoteIdentifier(table))) {
            if (!current()) return;
            std::string stable;
            if (table == "workout_plans") {
                const SqlValue* workspace = row.find("workspace_id");
                const SqlValue* day = row.find("day");
                // Plans get their id here and not in identity(), which just reads the stored
                // sync_id for this table.
                stable = stableSyncId("workout-plan:" + (workspace ? textForm(*workspace) : "null") + ":" +
                                      (day ? textForm(*day) : "null"));
            } else {
                stable = identity(table, row);
            }
            const std::optional<std::string> current = textAt(row, "sync_id");
            if (current == stable) continue;
            // If another row already holds the target id, this one keeps its old id, so that two
            // rows do not end up sharing one.
            if (!c_.select("SELECT 1 FROM " + quoteIdentifier(table) + " WHERE sync_id = ? LIMIT 1",
                           {SqlValue(stable)})
                     .empty())
                continue;
            c_.execute("UPDATE " + quoteIdentifier(table) + " SET sync_id = ? WHERE sync_id IS ?",
                       {SqlValue(stable), current ? SqlValue(*current) : SqlValue()});
        }
    }
    for (const ResultRow& row : c_.select("SELECT * FROM reward_transactions")) {
        if (!current()) return;
        const Encoded encoded = encode("reward_transactions", row);
        const std::string eventId = encoded.payload.value("source_event_id", std::string());
        // The id rests on the event id as encode rewrites it, with the parent's identity in place
        // of a local row number where the event has one of the two known prefixes.
        const std::string stable = stableSyncId("reward:" + eventId);
        const SqlValue id = *row.find("id");
        const std::optional<std::string> oldTransaction = textAt(row, "reward_transaction_id");
        const bool eventChanged = textAt(row, "source_event_id") != eventId;
        const bool idsChanged = textAt(row, "sync_id") != stable || oldTransaction != stable;
        if (!eventChanged && !idsChanged) continue;
        // One row's rewrite and the repointing of its reversals land together, so a stop or a
        // failure in between can not leave a reversal pointing at an id no row holds.
        c_.transaction([&] {
            if (eventChanged)
                c_.execute("UPDATE reward_transactions SET source_event_id = ? WHERE id = ?",
                           {SqlValue(eventId), id});
            if (idsChanged) {
                c_.execute(
                    "UPDATE reward_transactions SET sync_id = ?, reward_transaction_id = ? WHERE id = ?",
                    {SqlValue(stable), SqlValue(stable), id});
                // The old id was read before the update; without it the reversals that refer to
                // this transaction could no longer be found.
                if (oldTransaction)
                    c_.execute("UPDATE reward_transactions SET reversal_of = ? WHERE reversal_of = ?",
                               {SqlValue(stable), SqlValue(*oldTransaction)});
            }
        });
    }
}

// Walks the synced tables, appends the records that need sending and marks each tracking row whose
// local row was met. collectDeletions depends on those marks and must run afterwards.
void SyncWorker::collectTables(QList<LearnerSyncRecord>& out) {
    // Marks from an earlier pass must go first, or a row deleted since then would still count as
    // present.
    for (auto& [k, row] : trackingRows()) row.seen = false;
    struct Item {
        bool travels = true;
        std::string identity;
        ParentFacts facts;
        SyncJson payload;
        bool deleted = false;
        std::string rawFp;
        std::string fp;
        // Points into the cached tracking map. New rows inserted by prepare do not move existing
        // elements, so it stays valid through the last loop.
        SyncTrackingRow* tracked = nullptr;
        bool unchanged = false;  // acknowledged in this very form
    };
    auto& tracking = trackingRows();
    for (const std::string& table : learnerSyncTables()) {
        const std::vector<ResultRow> rows = c_.select("SELECT * FROM " + quoteIdentifier(table));
        // Lookups on the connection first; then the encoding and hashing, which read only
        // what is in memory, spread over a few threads; then the tracking, row by row.
        std::vector<Item> items(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            Item& item = items[i];
            if (table == "app_preferences" && !syncPreferenceAllowed(textAt(rows[i], "key").value_or(""))) {
                // The row is neither sent nor marked as seen. If it was tracked earlier,
                // collectDeletions therefore treats it as gone.
                item.travels = false;
                continue;
            }
            item.facts = lookUpParents(table, rows[i]);
        }
        const auto encodeRows = [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) {
                Item& item = items[i];
                if (!item.travels) continue;
                item.identity = identity(table, rows[i]);
                if (const auto it = tracking.find(key(table, item.identity)); it != tracking.end())
                    item.tracked = &it->second;
                item.payload = encodeWith(table, rows[i], item.identity, item.facts).payload;
                const SqlValue* deletedAt = rows[i].find("deleted_at");
                item.deleted = deletedAt && !isNull(*deletedAt);
                item.rawFp = rawFingerprint(rows[i]);
                item.fp = syncRecordFingerprint(item.payload, item.deleted);
                item.unchanged = item.tracked && item.tracked->acked == item.fp;
                // Frees the payload at once: in a large table most of the memory would otherwise
                // go to rows that are not sent.
                if (item.unchanged) item.payload = SyncJson();
            }
        };
        std::vector<std::exception_ptr> failures(4);
        // An exception leaving a thread's function would end the program, so each range stores its
        // own in a separate slot, which needs no lock. The four slots match the upper limit on
        // threads below.
        const auto encodeRange = [&](std::size_t slot, std::size_t from, std::size_t to) noexcept {
            try {
                encodeRows(from, to);
            } catch (...) {
                failures[slot] = std::current_exception();
            }
        };
        const std::size_t threads =
            rows.size() < 2000 ? 1 : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
        std::vector<std::thread> helpers;
        // Rounded up so that no row is left over: 2001 rows on 4 threads give a step of 501, and
        // the last range, 1503 to 2004, is cut to 2001. The calling thread takes the first range
        // itself.
        const std::size_t step = (rows.size() + threads - 1) / threads;
        for (std::size_t t = 1; t < threads; ++t)
            helpers.emplace_back(encodeRange, t, std::min(rows.size(), t * step),
                                 std::min(rows.size(), (t + 1) * step));
        encodeRange(0, 0, std::min(rows.size(), step));
        // All helpers must be joined before a failure is rethrown: they refer to local variables,
        // and destroying a joinable std::thread ends the program.
        for (std::thread& helper : helpers) helper.join();
        for (const std::exception_ptr& failure : failures)
            if (failure) std::rethrow_exception(failure);

        for (Item& item : items) {
            if (!current()) return;
            if (!item.travels) continue;
            if (item.unchanged) {
                item.tracked->seen = true;
                continue;
            }
            if (auto record =
                    prepare(table, item.identity, std::move(item.payload), item.deleted, item.rawFp, item.fp))
                out.push_back(std::move(*record));
            // Marked even when prepare returned nothing, since the mark means that the local row
            // exists, not that it was sent. A newly met row has its tracking entry by now, because
            // prepare created it.
            tracking[key(table, item.identity)].seen = true;
        }
    }
}

// Takes ready-made records instead of table rows. One without a text id is skipped, a payload that
// is not an object becomes an empty one, and deletion is told by the "deleted" flag, not by
// absence.
void SyncWorker::collectPassages(const QList<SyncJson>& rows, QList<LearnerSyncRecord>& out) {
    for (const SyncJson& row : rows) {
        if (!current()) return;
        const auto id = row.find("id");
        if (id == row.end() || !id->is_string()) continue;
        const auto kind = row.find("kind");
        const std::string k =
            kind != row.end() && kind->is_string() ? kind->get<std::string>() : kPassageKind;
        const auto payload = row.find("payload");
        const auto deleted = row.find("deleted");
        if (auto record =
                prepare(k, id->get<std::string>(),
                        payload != row.end() && payload->is_object() ? *payload : SyncJson::object(),
                        deleted != row.end() && deleted->is_boolean() && deleted->get<bool>(), std::nullopt))
            out.push_back(std::move(*record));
    }
}

// Reports tracked rows whose local row has vanished. Kinds that are not sync tables are passed
// over, since collectPassages sets no seen mark on its rows.
void SyncWorker::collectDeletions(QList<LearnerSyncRecord>& out) {
    std::vector<std::pair<std::string, std::string>> gone;
    for (const auto& [k, row] : trackingRows()) {
        // Splits at the first colon, so the kind must not contain one, while an id such as "a:b"
        // stays whole.
        const auto colon = k.find(':');
        const std::string kind = k.substr(0, colon);
        if (!row.seen && isLearnerSyncTable(kind)) gone.emplace_back(kind, k.substr(colon + 1));
    }
    // The map's order is unspecified; sorting makes the records come out in the same order each
    // time.
    std::sort(gone.begin(), gone.end());
    for (const auto& [kind, syncId] : gone) {
        if (!current()) return;
        const SyncTrackingRow* row = tracking(kind, syncId);
        // The time of first notice is kept and reused. If a row is missed at 1000, a pass at 2000
        // still sends 1000, so the fingerprint matches the acknowledged one and prepare stays
        // silent. Using now_ each time would send the deletion again on every pass.
        const std::int64_t at = row && row->missingAt ? *row->missingAt : now_;
        if (!row || !row->missingAt) setMissingAt(kind, syncId, at);
        SyncJson payload = SyncJson::object({{"deleted_at", at}, {"updated_at", at}});
        if (auto record = prepare(kind, syncId, std::move(payload), true, std::nullopt))
            out.push_back(std::move(*record));
    }
}

// Confirms a record only if its fingerprint is still the tracked one. If A was sent and the row
// has since been prepared as B, acknowledging A changes nothing and B remains pending. The table
// and the cached row apply the same condition.
void SyncWorker::acknowledge(const QList<LearnerSyncRecord>& batch) {
    for (const LearnerSyncRecord& r : batch) {
        if (!current()) return;
        auto& rows = trackingRows();
        const auto it = rows.find(key(r.kind, r.syncId));
        c_.execute(
            "UPDATE learner_sync_tracking SET acked = ? WHERE kind = ? AND sync_id = ? AND fingerprint = ?",
            {SqlValue(r.fingerprint), SqlValue(r.kind), SqlValue(r.syncId), SqlValue(r.fingerprint)});
        if (it != rows.end() && it->second.fingerprint == r.fingerprint) it->second.acked = r.fingerprint;
    }
}

}  // namespace tarvello::app
