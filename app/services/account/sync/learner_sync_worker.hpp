#pragma once
// The store's work on the database worker: the state one sync run keeps, and the steps that
// read and write rows on a connection already held. Internal to the sync store.

#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/db/sqlite_database.hpp"
#include "services/account/sync/learner_sync_record.hpp"
#include "services/account/sync/learner_sync_store.hpp"

namespace tarvello::app {

class Connection;

struct SyncTrackingRow {
    std::string fingerprint;
    std::optional<std::string> acked;
    std::int64_t revision = 0;
    std::optional<std::int64_t> missingAt;
    std::optional<std::string> sourceFingerprint;
    std::optional<std::string> redactedJson;
    bool seen = false;  // this collection met the row it tracks
};

// A passage or folder record decided on the UI thread, whose tracking row the page writes.
struct SyncPassageTrack {
    std::string kind;
    std::string syncId;
    std::string fingerprint;
    std::int64_t revision = 0;
};

struct LearnerSyncStore::State {
    std::shared_ptr<AppDatabase> db;
    std::shared_ptr<PastedPassageStore> passages;
    Currency current;
    bool personalTexts = false;
    Clock* clock = nullptr;
    ScriptIds scriptIds;

    // Filled on the worker at first use, kept in step with every tracking write; between the
    // store's operations the UI thread may read it (each operation is awaited before the next).
    std::optional<std::unordered_map<std::string, SyncTrackingRow>> tracking;
    // Built-in script ids by language, filled on the UI thread before the worker needs them.
    std::map<std::string, std::set<std::string>> scriptIdsByLanguage;
    std::map<std::string, std::vector<std::string>> columnsByTable;

    bool isCurrent() const { return !current || current(); }
};

// The steps of one operation on the worker's connection; `now` is the operation's time.
class SyncWorker {
  public:
    SyncWorker(LearnerSyncStore::State& state, Connection& c, std::int64_t now)
        : s_(state), c_(c), now_(now) {}

    static std::string key(const std::string& kind, const std::string& syncId) { return kind + ":" + syncId; }

    // Outgoing side.
    void createTrackingTable();
    void initializeIdentities();
    void collectTables(QList<LearnerSyncRecord>& out);
    void collectPassages(const QList<SyncJson>& rows, QList<LearnerSyncRecord>& out);
    void collectDeletions(QList<LearnerSyncRecord>& out);
    void acknowledge(const QList<LearnerSyncRecord>& batch);
    std::set<std::string> captureLanguages();

    // Incoming side.
    QList<SyncJson> apply(const QList<SyncJson>& records);
    void trackPassages(const std::vector<SyncPassageTrack>& tracks);
    LearnerSyncState readState();
    void writeState(const LearnerSyncPage& page, const QList<SyncJson>& pending);
    bool rebuildSkillStates();

    const SyncTrackingRow* tracking(const std::string& kind, const std::string& syncId);
    std::unordered_map<std::string, SyncTrackingRow>& trackingRows();
    // Whether the run may go on; once it said no, the operation stays stopped.
    bool current() {
        if (!stopped_ && !s_.isCurrent()) stopped_ = true;
        return !stopped_;
    }
    bool stopped() const { return stopped_; }

  private:
    struct Encoded {
        SyncJson payload;
        bool personal = false;
    };
    struct ParentRow {
        std::string syncId;
        std::optional<ResultRow> row;
    };

    void track(const std::string& kind, const std::string& syncId, const std::string& fingerprint,
               std::int64_t revision, const std::optional<std::string>& acked,
               const std::optional<std::string>& sourceFingerprint);
    void setMissingAt(const std::string& kind, const std::string& syncId, std::int64_t at);
    void setRedactedJson(const std::string& kind, const std::string& syncId, const std::string& json);
    std::optional<LearnerSyncRecord> prepare(const std::string& kind, const std::string& identity,
                                             SyncJson payload, bool deleted,
                                             const std::optional<std::string>& sourceFingerprint,
                                             std::optional<std::string> fingerprint = std::nullopt);

    // What a row's payload takes from other rows: its parents' identities, the personal verdict
    // they give, a reward's parent. Read on the connection.
    struct ParentFacts {
        struct Parent {
            const char* column;
            const char* wireKey;
            SyncJson identity;  // null when the parent is gone
        };
        std::vector<Parent> parents;
        std::optional<bool> personal;
        std::optional<std::string> rewardParent;
    };
    ParentFacts lookUpParents(const std::string& table, const ResultRow& row);
    // `identity` is the row's own (identity(table, row)), when the caller has it already.
    Encoded encode(const std::string& table, const ResultRow& row, const std::string* identity = nullptr);
    // The payload from the row and its parent facts: memory only (the tracking rows must be
    // loaded), so several threads may run it at once.
    Encoded encodeWith(const std::string& table, const ResultRow& row, const std::string& identity,
                       const ParentFacts& facts) const;
    std::string identity(const std::string& table, const ResultRow& row) const;
    struct MemoRow {
        std::optional<ResultRow> row;
        std::optional<bool> personal;  // the capture or session rule, once asked
    };
    MemoRow* memoById(const std::string& table, const SqlValue& id);
    const ResultRow* byId(const std::string& table, const SqlValue& id);
    bool personalCapture(const ResultRow& capture) const;
    bool personalSession(const ResultRow& session);
    const std::set<std::string>& builtInScripts(const std::string& language) const;

    bool applyOne(const SyncJson& record);
    std::optional<ResultRow> findLocal(const std::string& kind, const std::string& identity,
                                       const SyncJson& payload);
    void rememberLocal(const std::string& kind, const std::string& identity, std::int64_t revision);
    const std::vector<std::string>& columnsOf(const std::string& table);
    std::optional<std::int64_t> parentIdBySyncId(const std::string& table, const SyncJson& syncId);

    LearnerSyncStore::State& s_;
    Connection& c_;
    std::int64_t now_;
    // Rows looked up by local id during one operation (cleared before every pulled record).
    std::map<std::string, std::unordered_map<std::int64_t, MemoRow>> byIdMemo_;
    std::optional<MemoRow> unmemoised_;
    bool stopped_ = false;
};

// A passage or folder change to hand to the own texts' store, with the tracking row it earns.
struct SyncPassageApply {
    SyncPassageTrack track;
    SyncJson payload;
    bool deleted = false;
    QString expected;  // the JSON text of the local sync row, "null" without one
};

// Throws the type or format error of the first pulled record that is not the wire form.
void checkPulledRecords(const QList<SyncJson>& records);
// The pulled own texts that go on against the local sync rows and their tracking rows.
std::vector<SyncPassageApply> passageApplies(const LearnerSyncStore::State& state,
                                             const QList<SyncJson>& records,
                                             const QList<SyncJson>& localRows);

// Shared by both sides.
std::string rawFingerprint(const ResultRow& row);
SqlValue sqlOfJson(const SyncJson& value, const std::string& column);
std::string textForm(const SqlValue& value);
std::string textForm(const SyncJson& value);
// A field whose name says it holds a path to audio: dropped from every JSON text that travels.
bool isAudioPathKey(std::string_view key);
std::string withoutAudioPaths(const std::string& text);
// The placeholders of personal fields, in table order.
const std::vector<std::pair<std::string, SyncJson>>& syncPlaceholders(const std::string& table);
// The parent tables of a reward transaction's source, by its source type ("" when none).
std::string rewardSourceParent(const std::string& sourceType);

}  // namespace tarvello::app
