/*
 * Runs each sync operation as a chain of futures over one shared State, which the running steps
 * keep alive. Database work goes through onWorker, which builds a SyncWorker for that single
 * operation, while own texts are read and changed through the passage store. Collecting and
 * applying both begin with prepare, which fills the caches in State that the worker relies on.
 * Applying then offers the own texts to their store, and only afterwards opens the transaction
 * that records their tracking rows and writes the other records. The account can change between
 * steps, so the longer operations check for that as they go.
 */
#include "services/account/sync/learner_sync_store.hpp"

#include <QCoreApplication>

#include <algorithm>
#include <utility>

#include "data/prosody/scripts/bundled_script.hpp"
#include "engine/client/async.hpp"
#include "engine/db/app_database.hpp"
#include "engine/db/db_row_types.hpp"
#include "services/account/sync/learner_sync_worker.hpp"
#include "services/own_texts/pasted_passage_store.hpp"
#include "util/core/future_chain.hpp"

namespace tarvello::app {
namespace {

using State = LearnerSyncStore::State;

// Runs `body` with a worker of this operation on the database worker, inside one transaction
// when asked. A failure drops the tracking cache, which a rollback may have made stale.
template <class T, class F>
QFuture<T> onWorker(const std::shared_ptr<State>& s, bool transaction, F body) {
    // Read when the operation is requested, not when the database worker reaches it, so the whole
    // operation works with a single time.
    const std::int64_t now = msOf(s->clock->now());
    // std::function needs a copyable target, so whatever `body` captures must be copyable. The
    // captured `s` keeps State alive until the work has run.
    std::function<T(Connection&)> fn = [s, now, body](Connection& c) -> T {
        try {
            SyncWorker worker(*s, c, now);
            return body(worker);
        } catch (...) {
            s->tracking.reset();
            throw;
        }
    };
    return transaction ? s->db->transaction<T>(std::move(fn)) : s->db->run<T>(std::move(fn));
}

// Loads one language per call and continues from the finished future, so the loads never overlap.
// With de, en and fr where en is already cached, it loads de, steps over en, loads fr and ends at
// index 3.
QFuture<void> loadLanguages(std::shared_ptr<State> s, std::vector<std::string> languages, std::size_t at) {
    while (at < languages.size() && s->scriptIdsByLanguage.contains(languages[at])) ++at;
    if (at >= languages.size()) return doneFuture();
    const std::string language = languages[at];
    return chainFuture(thenOn(s->scriptIds(QString::fromStdString(language)), processContext(),
                              [](QFuture<QSet<QString>> done) {
                                  try {
                                      // result() rethrows the failure of the load, and the catch
                                      // turns it into an empty set so that one language cannot
                                      // stop the whole chain.
                                      return done.result();
                                  } catch (...) {
                                      return QSet<QString>();  // a language without shipped scripts
                                  }
                              }),
                       processContext(), [s, languages, at, language](const QSet<QString>& ids) {
                           // Creates the entry even when there are no ids. The contains() check
                           // above then counts the language as loaded and does not ask for it
                           // again.
                           std::set<std::string>& out = s->scriptIdsByLanguage[language];
                           for (const QString& id : ids) out.insert(id.toStdString());
                           return loadLanguages(s, languages, at + 1);
                       });
}

// Loads the tracking rows and the shipped script ids of every language the captures (and the
// pulled captures) are in, so the worker never reaches the script assets itself.
QFuture<void> prepare(const std::shared_ptr<State>& s, std::set<std::string> extraLanguages) {
    return chainFuture(onWorker<std::set<std::string>>(s, false,
                                                       [](SyncWorker& w) {
                                                           // Called for its effect on the shared cache; the
                                                           // result is not needed here.
                                                           w.trackingRows();
                                                           return w.captureLanguages();
                                                       }),
                       processContext(), [s, extraLanguages](std::set<std::string> languages) {
                           languages.insert(extraLanguages.begin(), extraLanguages.end());
                           // The set has already merged local and pulled languages without
                           // duplicates; the vector gives loadLanguages an index to walk by.
                           return loadLanguages(s, {languages.begin(), languages.end()}, 0);
                       });
}

// value() throws on anything but an object, so the records must be objects; applyWith runs
// checkPulledRecords before calling this.
std::set<std::string> pulledCaptureLanguages(const QList<SyncJson>& records) {
    std::set<std::string> out;
    for (const SyncJson& r : records) {
        if (r.value("kind", SyncJson()) != "captures") continue;
        const SyncJson payload = r.value("payload", SyncJson::object());
        // A payload that is no object, a missing code and a code that is no string all count as
        // en-US. A payload with l2_code "de" adds "de", and a null payload adds "en-US".
        const auto language = payload.is_object() ? payload.find("l2_code") : payload.end();
        out.insert(language != payload.end() && language->is_string() ? language->get<std::string>()
                                                                      : "en-US");
    }
    return out;
}

QFuture<QList<SyncJson>> ownTextRows(const std::shared_ptr<State>& s, bool needed) {
    // Answers with an empty list, without touching the passage store, when the caller has no use
    // for the rows, personal texts are not synced or there is no passage store.
    if (!needed || !s->personalTexts || !s->passages) return QtFuture::makeReadyFuture(QList<SyncJson>());
    return s->passages->syncRows();
}

// Lets applyWith skip reading the local own texts when no pulled record is a passage or a folder.
bool hasOwnTexts(const QList<SyncJson>& records) {
    return std::any_of(records.begin(), records.end(), [](const SyncJson& r) {
        const SyncJson kind = r.is_object() ? r.value("kind", SyncJson()) : SyncJson();
        return kind == kPassageKind || kind == kPassageFolderKind;
    });
}

// Hands the own-text changes to their store one after another; answers the tracking rows of
// those it took (a refused one changed here meanwhile and stays untracked).
QFuture<std::vector<SyncPassageTrack>> applyOwnTexts(std::shared_ptr<State> s,
                                                     std::shared_ptr<std::vector<SyncPassageApply>> applies,
                                                     std::size_t at, std::vector<SyncPassageTrack> taken) {
    // When the account changes midway, the remaining changes are dropped, but the tracking rows of
    // those already taken are still returned.
    if (at >= applies->size() || !s->isCurrent()) return QtFuture::makeReadyFuture(std::move(taken));
    const SyncPassageApply& a = (*applies)[at];
    const QString id = QString::fromStdString(a.track.syncId);
    // `passages` is not null here: applyWith passes an empty list when there is no store, and the
    // check above has then already returned.
    QFuture<bool> done = a.track.kind == kPassageFolderKind
                             ? s->passages->applySyncedFolder(id, a.payload, a.deleted, a.expected)
                             : s->passages->applySynced(id, a.payload, a.deleted, a.expected);
    // The list is shared because each step outlives the call that started it. If the second of
    // three changes is refused, the result holds the tracking rows of the first and third.
    return chainFuture(done, processContext(),
                       [s, applies, at, taken = std::move(taken)](bool applied) mutable {
                           if (applied) taken.push_back((*applies)[at].track);
                           return applyOwnTexts(s, applies, at + 1, std::move(taken));
                       });
}

// Checks the records, prepares the worker's caches and applies the own texts; `body` then
// writes the rest in one transaction.
template <class F>
QFuture<QList<SyncJson>> applyWith(const std::shared_ptr<State>& s, const QList<SyncJson>& all, F body) {
    // A failed check is returned as a failed future, so callers meet it the same way as a later
    // failure, and nothing has been read or written yet.
    try {
        checkPulledRecords(all);
    } catch (...) {
        return failedFuture<QList<SyncJson>>(std::current_exception());
    }
    const bool ownTexts = hasOwnTexts(all);
    // The caches come first, then the local own texts, because passageApplies compares the pulled
    // records with those rows.
    return chainFuture(chainFuture(prepare(s, pulledCaptureLanguages(all)), processContext(),
                                   [s, ownTexts] { return ownTextRows(s, ownTexts); }),
                       processContext(), [s, all, body](const QList<SyncJson>& localRows) {
                           auto applies = std::make_shared<std::vector<SyncPassageApply>>(
                               s->passages && s->isCurrent() ? passageApplies(*s, all, localRows)
                                                             : std::vector<SyncPassageApply>());
                           // The own texts are finished before the transaction opens. A rollback
                           // there undoes their tracking rows but not the texts themselves.
                           return chainFuture(applyOwnTexts(s, applies, 0, {}), processContext(),
                                              [s, body](const std::vector<SyncPassageTrack>& tracks) {
                                                  return onWorker<QList<SyncJson>>(
                                                      s, true, [body, tracks](SyncWorker& w) {
                                                          // Tracked in the same transaction as the records
                                                          // `body` writes, so both are kept or neither is.
                                                          w.trackPassages(tracks);
                                                          return body(w);
                                                      });
                                              });
                       });
}

// One waiting record per kind and id: the highest revision, the later on a tie, in the order
// the first of each appeared.
QList<SyncJson> newestPerRecord(const QList<SyncJson>& records) {
    // `slot` maps each key to its index in `out`, and a newer record replaces the older one in
    // place. A at revision 3, B at 1 and A at 5 give A at 5, then B at 1.
    QList<SyncJson> out;
    std::map<std::string, qsizetype> slot;
    for (const SyncJson& r : records) {
        const std::string key = r.value("kind", std::string()) + ":" + r.value("syncId", std::string());
        const auto revision = [](const SyncJson& x) {
            const SyncJson v = x.value("revision", SyncJson());
            // A missing or non-numeric revision counts as 0, so any record with a positive
            // revision replaces it.
            return v.is_number() ? v.get<double>() : 0.0;
        };
        const auto it = slot.find(key);
        if (it == slot.end()) {
            slot.emplace(key, out.size());
            out.push_back(r);
        } else if (revision(r) >= revision(out[it->second])) {
            out[it->second] = r;
        }
    }
    return out;
}

}  // namespace

LearnerSyncStore::LearnerSyncStore(std::shared_ptr<AppDatabase> db,
                                   std::shared_ptr<PastedPassageStore> passages, Currency current,
                                   bool syncPersonalTexts, Clock& clock, ScriptIds scriptIds)
    : state_(std::make_shared<State>()) {
    // The clock is kept as a plain pointer and must outlive both the store and the operations
    // still running, since these share State.
    state_->db = std::move(db);
    state_->passages = std::move(passages);
    state_->current = std::move(current);
    state_->personalTexts = syncPersonalTexts;
    state_->clock = &clock;
    state_->scriptIds = std::move(scriptIds);
}

// Running operations hold their own reference to State, so it stays valid for them after the store
// is gone.
LearnerSyncStore::~LearnerSyncStore() = default;

// Only builds the loader; a language's scripts are read when loadLanguages calls it, and a failure
// is handled there.
LearnerSyncStore::ScriptIds LearnerSyncStore::shippedScriptIds() {
    return [](const QString& language) {
        return thenOn(ScriptRepository::loadForLanguage(language), processContext(),
                      [](const QList<BundledScript>& scripts) {
                          QSet<QString> ids;
                          for (const BundledScript& s : scripts) ids.insert(s.script.id);
                          return ids;
                      });
    };
}

QFuture<void> LearnerSyncStore::initialize() {
    return onWorker<void>(state_, false, [](SyncWorker& w) { w.initializeIdentities(); });
}

QFuture<QList<LearnerSyncRecord>> LearnerSyncStore::collect() {
    std::shared_ptr<State> s = state_;
    // No pulled languages are involved here, so only those of the local captures are prepared. The
    // own texts are read before the transaction starts.
    return chainFuture(chainFuture(prepare(s, {}), processContext(), [s] { return ownTextRows(s, true); }),
                       processContext(), [s](const QList<SyncJson>& ownTexts) {
                           return onWorker<QList<LearnerSyncRecord>>(s, true, [ownTexts](SyncWorker& w) {
                               // Filled separately and joined as table rows, then own texts, then
                               // deletions. The current() checks skip the remaining passes once
                               // the account has changed.
                               QList<LearnerSyncRecord> tables, texts, deletions;
                               w.collectTables(tables);
                               if (w.current()) w.collectPassages(ownTexts, texts);
                               if (w.current()) w.collectDeletions(deletions);
                               // A stopped run gives an empty list, so a partly collected set is
                               // never handed on.
                               if (w.stopped()) return QList<LearnerSyncRecord>();
                               tables.append(texts);
                               tables.append(deletions);
                               return tables;
                           });
                       });
}

QFuture<void> LearnerSyncStore::acknowledge(const QList<LearnerSyncRecord>& batch) {
    // The batch is captured by value because the work runs after this call returns. The
    // transaction acknowledges it as a whole or not at all.
    return onWorker<void>(state_, true, [batch](SyncWorker& w) { w.acknowledge(batch); });
}

QFuture<QList<SyncJson>> LearnerSyncStore::apply(const QList<SyncJson>& records) {
    // A single pass that returns what the worker hands back; unlike applyPage, it neither tries
    // again nor saves the sync state.
    return applyWith(state_, records, [records](SyncWorker& w) { return w.apply(records); });
}

QFuture<QList<SyncJson>> LearnerSyncStore::applyPage(const LearnerSyncPage& page) {
    // Records still waiting from earlier go in first, so they get another try together with the
    // new ones.
    QList<SyncJson> all = page.pending;
    all.append(page.resolved);
    all.append(page.rows);
    return applyWith(state_, all, [page, all](SyncWorker& w) {
        QList<SyncJson> pending = w.apply(all);
        // Parents that came later in the same page.
        if (!pending.isEmpty() && w.current()) pending = w.apply(pending);
        // Throwing rolls back the whole page, so no records or state are kept for an account that
        // is no longer current. onWorker also drops the tracking cache on the way out.
        if (!w.current()) throw std::runtime_error("Account changed");
        pending = newestPerRecord(pending);
        // Saved in the same transaction as the records, so the stored state cannot run ahead of
        // what was applied. What still waits is stored with it and also returned.
        w.writeState(page, pending);
        return pending;
    });
}

QFuture<LearnerSyncState> LearnerSyncStore::readState() {
    return onWorker<LearnerSyncState>(state_, false, [](SyncWorker& w) { return w.readState(); });
}

QFuture<bool> LearnerSyncStore::rebuildSkillStates() {
    // Runs in a transaction, so a rebuild that fails leaves the former states in place.
    return onWorker<bool>(state_, true, [](SyncWorker& w) { return w.rebuildSkillStates(); });
}

}  // namespace tarvello::app
