#pragma once
// The local half of the learner-data sync, for one sync run: normalises keyed identities,
// collects the records the server has not acknowledged (personal content redacted when the
// learner keeps texts private), marks pushed records acknowledged, applies pulled records with
// their conflict rules and parents, and rebuilds the skill states from their evidence.
//
// Every statement runs on the database worker; the currency predicate is asked there before
// each row (and on the UI thread around the own texts), so it must be safe to call from both.
// One operation at a time: each is awaited before the next starts.

#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "services/account/sync/learner_sync_record.hpp"
#include "util/core/clock.hpp"

namespace tarvello::app {

class AppDatabase;
class PastedPassageStore;

// A pulled record that is not the wire form (kind or syncId not a text, revision not a number,
// payload not an object).
class LearnerSyncTypeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
// A pulled record of a kind this device does not sync ("Unsupported sync kind …").
class LearnerSyncFormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The sync's own row of sync_state ("tvl063"): the pull cursor and the pulled records that
// still wait for a parent row.
struct LearnerSyncState {
    std::optional<std::int64_t> cursorAt;
    std::optional<std::string> cursorId;
    QList<SyncJson> pending;
    std::optional<std::string> lastError;
};

// One pulled page as the sync run applies it: the records still waiting, the records the
// server resolved, the pulled rows, and the cursor after them.
struct LearnerSyncPage {
    QList<SyncJson> pending;
    QList<SyncJson> resolved;
    QList<SyncJson> rows;
    std::int64_t cursorAt = 0;
    std::string cursorId;
};

class LearnerSyncStore {
  public:
    using Currency = std::function<bool()>;
    // The ids of the scripts shipped for a language; a failure counts as none.
    using ScriptIds = std::function<QFuture<QSet<QString>>(const QString& languageCode)>;
    static constexpr const char* kTrackingTable = "learner_sync_tracking";
    static constexpr const char* kSyncStateKey = "tvl063";

    // Touches nothing. `passages` may be null (no own texts travel then).
    LearnerSyncStore(std::shared_ptr<AppDatabase> db, std::shared_ptr<PastedPassageStore> passages,
                     Currency current, bool syncPersonalTexts, Clock& clock = Clock::system(),
                     ScriptIds scriptIds = shippedScriptIds());
    ~LearnerSyncStore();
    LearnerSyncStore(const LearnerSyncStore&) = delete;
    LearnerSyncStore& operator=(const LearnerSyncStore&) = delete;

    // Creates the tracking table when missing and rewrites keyed rows to their stable identities.
    QFuture<void> initialize();
    // Every record whose current form the server has not acknowledged: table records in table
    // order, then own texts, then deletions of rows gone here. Empty once the run is not current.
    QFuture<QList<LearnerSyncRecord>> collect();
    // Marks the records of one pushed batch acknowledged, unless their tracking row changed since.
    QFuture<void> acknowledge(const QList<LearnerSyncRecord>& batch);
    // Applies pulled records in one transaction, parents first; answers those still waiting for
    // a parent. A malformed record or a failing statement rolls the whole list back.
    QFuture<QList<SyncJson>> apply(const QList<SyncJson>& records);
    // One pulled page in one transaction: the waiting records, the resolved ones and the rows,
    // the waiting ones once more, then the cursor and the records still waiting (one per kind and
    // id, the highest revision) into the sync state row. Rolls back with "Account changed" when
    // the run stops meanwhile. Answers the records still waiting.
    QFuture<QList<SyncJson>> applyPage(const LearnerSyncPage& page);
    // The sync state row, made when missing.
    QFuture<LearnerSyncState> readState();
    // Derives every skill's state again from its evidence; true when any state row was written.
    QFuture<bool> rebuildSkillStates();

    static ScriptIds shippedScriptIds();

    struct State;

  private:
    std::shared_ptr<State> state_;
};

}  // namespace tarvello::app
