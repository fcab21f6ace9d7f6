/*
 * Keeps the active account's learner database in step with a server: changed records go up in
 * batches, and pulled pages are applied locally. start() opens the database and listens for
 * changes, which lead through a debounce to sync(); a run then goes through store set-up, collect,
 * exchange and send to finishRun(). Its steps are chained futures answered on context_, sharing
 * one Run held in running_, so one run at a time is current. A generation number and the run's
 * live flag stop a run whose account, session or settings changed. Retry and poll timers share one
 * slot that brings the next run.
 */
#include "services/account/sync/learner_data_sync_service.hpp"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>

#include <sqlite3.h>
#include <QThreadPool>

#include <cmath>
#include <map>
#include <stdexcept>

#include "engine/client/async.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/dao/prefs_dao.hpp"
#include "engine/db/app_database.hpp"
#include "engine/db/connection.hpp"
#include "engine/db/sqlite_database.hpp"
#include "engine/library_events/library_events.hpp"
#include "services/account/sync/learner_sync_record.hpp"
#include "services/activity/learner_activity_projection.hpp"
#include "services/own_texts/pasted_passage_store.hpp"
#include "services/prefs/preference_store.hpp"
#include "services/settings/settings_store.hpp"
#include "util/account/active_account.hpp"
#include "util/core/then_on.hpp"

namespace tarvello::app {

namespace {

// The run stopped because it is no longer current: no retry, no error.
struct NotCurrent {};

// Goes from Qt's JSON to the store's by way of text. A QJsonDocument takes an object or an array
// as its root, so the value is wrapped as [value] and taken out again with at(0).
SyncJson syncJsonOf(const QJsonValue& value) {
    return SyncJson::parse(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString())
        .at(0);
}

QString isoOf(std::int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

// One bad element rejects the whole list, so a page is not applied in part. An empty array is
// valid and gives an empty list; `what` names the field in the error.
QList<SyncJson> objectsOf(const QJsonValue& value, const char* what) {
    if (!value.isArray()) throw std::runtime_error(std::string("Learner sync ") + what + " is not an array");
    QList<SyncJson> out;
    for (const QJsonValue& v : value.toArray()) {
        if (!v.isObject())
            throw std::runtime_error(std::string("Learner sync ") + what + " holds a non-object");
        out.append(syncJsonOf(v));
    }
    return out;
}

// Runs `work` on the global pool; its result or failure comes back through the future.
template <class T>
QFuture<T> onPool(std::function<T()> work) {
    return runOffUiThread(std::move(work));
}

// The learner database tables whose changes ask for a run.
bool watchedTable(const std::string& table) {
    // Both change sources, the tablesChanged signal and the row hook, filter through this. The
    // hook calls it on the database worker, so it must not touch state of the UI thread.
    return table == "usage_events" || isLearnerSyncTable(table);
}

}  // namespace

// The batch from `from` on: at most 500 records and 8 MiB of record JSON, or one record of up
// to 8 MiB; a record larger than that is skipped for good.
LearnerDataSyncService::SyncBatch LearnerDataSyncService::cutBatch(const QList<LearnerSyncRecord>& records,
                                                                   qsizetype from) {
    SyncBatch out;
    out.next = from;
    std::int64_t bytes = 0;
    // With `from` at the end of the list the loop does not run and the batch is empty, which
    // exchange() uses for trips that just pull. 1,200 small records give cuts that end at 500,
    // 1000 and 1200.
    while (out.next < records.size() && out.records.size() < kBatchRecords) {
        const LearnerSyncRecord& record = records.at(out.next);
        const std::string text = record.json().dump();
        const auto size = static_cast<std::int64_t>(text.size());
        if (size > kBatchBytes) {
            // Moving on keeps one huge record from blocking those after it. It stays out of
            // out.records, so send() does not acknowledge it; the flag travels to
            // afterExchanges(), which writes the error.
            out.oversized = true;
            ++out.next;
            continue;
        }
        // next still points at the record that did not fit, so it opens the following batch: after
        // one of 5 MiB, one of 4 MiB has to wait. The sum counts record text, not the commas and
        // the rest of the request body.
        if (!out.records.isEmpty() && bytes + size > kBatchBytes) break;
        bytes += size;
        out.records.append(record);
        out.wire.append(QJsonDocument::fromJson(QByteArray::fromStdString("[" + text + "]")).array().at(0));
        ++out.next;
    }
    return out;
}

// One sync run: what it noted at its start and where it stands.
struct LearnerDataSyncService::Run {
    // current() compares these first four fields with the present state; a difference in one of
    // them ends the run. A change of personalTexts shows through generation.
    QString accountKey;
    std::optional<QString> userId;
    std::optional<SessionTokens> session;
    std::uint64_t generation = 0;
    bool personalTexts = false;
    // Read by the store on the database worker; cleared once a currency test fails.
    std::shared_ptr<std::atomic<bool>> live = std::make_shared<std::atomic<bool>>(true);
    std::shared_ptr<AppDatabase> db;
    std::shared_ptr<ErrorLibrary> library;
    std::unique_ptr<LearnerSyncStore> store;
    QList<LearnerSyncRecord> records;
    // Pulled records that could not be applied yet. They are read from the store at the start,
    // handed to applyPage() with each page and replaced by what it returns.
    QList<SyncJson> pending;
    std::int64_t cursorAt = 0;
    std::string cursorId;
    // Whether this account has had a page applied since the marker key came into use. Until then a
    // saved cursor is ignored and the pull starts at 0.
    bool markerSet = false;
    // False for an account whose first full pull has not finished here; the run then pulls to the
    // end before it collects local changes.
    bool pulledThrough = false;
    qsizetype next = 0;
    int trips = 0;
    // Starts true, so a run with nothing to send still makes one request and learns what the
    // server has.
    bool more = true;
    bool oversized = false;
    // Every caller of a sync under way gets a future of its own.
    SharedOutcome<void> outcome;
    // Restarted by every step of the run; fails the run when no step has come for kStallMs.
    Subscription stall;
};

// Row changes of the database, seen on its worker by SQLite's update hook (raw statements
// included) and told to the UI loop once per burst.
struct LearnerDataSyncService::UpdateTap {
    QPointer<QObject> ui;
    std::function<void()> changed;
    std::atomic<bool> posted{false};
    std::atomic<bool> live{true};

    static void onRow(void* self, int, const char*, const char* table, sqlite3_int64) {
        auto* tap = static_cast<UpdateTap*>(self);
        // The exchange comes last, so that a row of an unwatched table cannot take the flag. The
        // first watched row of a burst sets it and queues a notice; 300 rows written before the UI
        // loop gets to that notice cause one call.
        if (!tap->live.load() || !watchedTable(table) || tap->posted.exchange(true)) return;
        // An update hook must not use the connection that called it, so nothing is done here
        // beyond queueing a call for the UI thread.
        QMetaObject::invokeMethod(
            tap->ui.data(),
            [tap] {
                // Cleared before changed() runs, so a row written meanwhile queues a new notice
                // instead of being lost.
                tap->posted.store(false);
                if (tap->live.load() && tap->changed) tap->changed();
            },
            Qt::QueuedConnection);
    }
};

LearnerDataSyncService::LearnerDataSyncService(Env env, SettingsStore* settings)
    : env_(std::move(env)), clock_(env_.clock ? env_.clock : &Clock::system()), context_(new QObject) {
    if (!env_.bumpLibraryRevision)
        env_.bumpLibraryRevision = [] { LibraryEvents::instance().bumpLibraryRevision(); };
    if (!env_.scriptIds) env_.scriptIds = LearnerSyncStore::shippedScriptIds();
    if (!env_.openDatabase)
        env_.openDatabase = [account = env_.account] { return AppDatabase::openForActiveAccount(*account); };
    updateSettings(settings);
    // updateSettings() counts as a change of settings: it bumps generation_ and asks for a
    // follow-up run. Neither applies to a service that has just been made, so both are put back.
    generation_ = 0;
    followUp_ = false;
    passagesListener_ = PastedPassageStore::changes().listen([this](std::int64_t) { notifyLocalMutation(); });
}

LearnerDataSyncService::~LearnerDataSyncService() {
    dispose();
}

// The key is stored per account. Changing its text makes accounts look unmarked, and their next
// run ignores the saved cursor and pulls from the start.
QString LearnerDataSyncService::cursorResetMarkerKey(const QString& accountKey) {
    return QStringLiteral("learner_activity_cursor_reset.tvl063.v1:") + accountKey;
}

// As with the other marker, a new text sends accounts back to pulling everything before they
// collect local changes.
QString LearnerDataSyncService::pulledThroughMarkerKey(const QString& accountKey) {
    return QStringLiteral("learner_sync_pulled_through.tvl063.v1:") + accountKey;
}

void LearnerDataSyncService::updateSettings(SettingsStore* settings) {
    // The old listener goes first, while settings_ still names the object it was registered with.
    // A run under way noted the old settings, so it is made stale below, and followUp_ has
    // finishRun() ask for another. With null settings a run counts personal texts as switched off.
    privacyListener_.reset();
    settings_ = settings;
    if (settings_) privacyListener_ = settings_->syncPersonalTexts.listen([this](bool) { privacyChanged(); });
    ++generation_;
    if (running_) running_->live->store(false);
    followUp_ = true;
}

void LearnerDataSyncService::privacyChanged() {
    ++generation_;
    if (running_) running_->live->store(false);
    // Makes the next run that reads its state start from cursor 0, so records already passed are
    // pulled again under the new choice.
    cursorReset_ = true;
    followUp_ = true;
    notifyLocalMutation();
}

void LearnerDataSyncService::notifyLocalMutation() {
    if (disposed_) return;
    debouncePending_ = true;
    // Assigning a new timer drops the one still waiting, so a stream of changes pushes the run
    // back until kDebounceMs have gone by without one.
    debounce_ = clock_->startTimer(kDebounceMs, [this] {
        debouncePending_ = false;
        (void)sync();
    });
}

void LearnerDataSyncService::dispose() {
    if (disposed_) return;
    // Set before the rest is taken down, so that a callback arriving from here on finds the
    // service disposed and arms no new timer.
    disposed_ = true;
    ++generation_;
    if (running_) running_->live->store(false);
    privacyListener_.reset();
    passagesListener_.reset();
    debounce_.reset();
    debouncePending_ = false;
    slot_.reset();
    slotDelayMs_.reset();
    unsubscribe();
    subscribedKey_.reset();
}

// Retry and poll share this one slot, so setting either replaces the other. slotDelayMs_ has a
// value while a timer is waiting; it is cleared before fire(), because a run ending inside that
// call looks at it to decide whether a poll is still to be set.
void LearnerDataSyncService::setSlot(std::int64_t ms, std::function<void()> fire) {
    slotDelayMs_ = ms;
    slot_ = clock_->startTimer(ms, [this, fire = std::move(fire)] {
        slotDelayMs_.reset();
        fire();
    });
}

void LearnerDataSyncService::scheduleRetry() {
    if (disposed_ || !env_.client->config().enabled() || !env_.signedIn()) return;
    slot_.reset();
    // The shift doubles the delay: kRetryBaseMs times 1, 2, 4, 8 and then 16 for each further
    // failure, with kRetryMaxMs as the ceiling. The clamp keeps the shift small while retryCount_
    // goes on counting; a completed run sets it back to 0.
    const int n = std::clamp(retryCount_, 0, 4);
    ++retryCount_;
    const std::int64_t delay = std::clamp<std::int64_t>(kRetryBaseMs << n, 1, kRetryMaxMs);
    // start() and not sync(), since the database may be what failed to open. When it is already
    // subscribed, start() goes straight on to sync().
    setSlot(delay, [this] { (void)start(); });
}

void LearnerDataSyncService::unsubscribe() {
    QObject::disconnect(tableUpdates_);
    if (!tap_) return;
    // The hook goes on the worker after the jobs before it; the tap is freed there, once no row
    // can reach it any more (a notice already queued finds it no longer live).
    tap_->live.store(false);
    // Ownership leaves the unique_ptr because onRow() on the worker and notices already queued
    // hold the raw pointer. The hook is removed on the worker first, and the delete is then posted
    // to the application's event loop.
    UpdateTap* tap = tap_.release();
    if (const std::shared_ptr<AppDatabase> db = tapDb_.lock())
        (void)db->run<void>([](Connection& c) { sqlite3_update_hook(c.raw().handle(), nullptr, nullptr); })
            .then([tap] { QTimer::singleShot(0, QCoreApplication::instance(), [tap] { delete tap; }); });
    tapDb_.reset();
}

// SQLite holds one update hook per connection, so the previous subscription is taken down first.
// The signal and the hook may both report the same write; the debounce in notifyLocalMutation()
// merges them.
void LearnerDataSyncService::subscribe(const std::shared_ptr<AppDatabase>& db) {
    unsubscribe();
    tableUpdates_ = QObject::connect(db.get(), &AppDatabase::tablesChanged, context_.get(),
                                     [this](const TableUpdates& updates) {
                                         for (const TableUpdate& u : updates)
                                             if (watchedTable(u.table)) return notifyLocalMutation();
                                     });
    tap_ = std::make_unique<UpdateTap>();
    tap_->ui = context_.get();
    tap_->changed = [this] { notifyLocalMutation(); };
    // The job gets the raw pointer because tap_ may be released before it runs. The tap is still
    // there then: unsubscribe() frees it after a later job on the same worker.
    UpdateTap* tap = tap_.get();
    tapDb_ = db;
    (void)db->run<void>(
        [tap](Connection& c) { sqlite3_update_hook(c.raw().handle(), &UpdateTap::onRow, tap); });
}

QFuture<void> LearnerDataSyncService::start() {
    if (disposed_ || !env_.client->config().enabled()) return QtFuture::makeReadyFuture();
    const QString key = env_.account->key();
    if (subscribedKey_ == key) {
        (void)sync();
        return QtFuture::makeReadyFuture();
    }
    unsubscribe();
    subscribedKey_.reset();
    // The future returned here ends once the database is open or has failed to open; it does not
    // wait for the sync that follows.
    return thenOn(env_.openDatabase(), context_.get(),
                  [this, key](QFuture<std::shared_ptr<AppDatabase>> done) {
                      try {
                          std::shared_ptr<AppDatabase> db = done.result();
                          // The account may have changed while its database was opening;
                          // subscribing now would watch the data of one that is no longer active.
                          if (disposed_ || env_.account->key() != key) return;
                          subscribedKey_ = key;
                          subscribe(db);
                      } catch (...) {
                          // subscribedKey_ is still empty after a failed open, so the retried
                          // start() opens the database again instead of taking the short way to
                          // sync().
                          scheduleRetry();
                          return;
                      }
                      (void)sync();
                  });
}

bool LearnerDataSyncService::current(const Run& run) const {
    // A run that has ended (a stalled one that was given up) is no longer anyone's.
    const bool now = running_.get() == &run && !disposed_ && run.generation == generation_ &&
                     env_.account->key() == run.accountKey && env_.userId() == run.userId &&
                     env_.client->session() == run.session && env_.signedIn();
    // One-way: nothing sets the flag back to true. Work of the store that is still going on the
    // database worker sees it there and can stop, though this test runs on the UI thread.
    if (!now) run.live->store(false);
    return now;
}

void LearnerDataSyncService::watchStall(const std::shared_ptr<Run>& run) {
    // Weak, because the Run owns this timer: a shared pointer in its callback would keep the two
    // alive through each other.
    std::weak_ptr<Run> weak = run;
    run->stall = clock_->startTimer(kStallMs, [this, weak] {
        if (const std::shared_ptr<Run> stalled = weak.lock())
            finishRun(stalled, std::make_exception_ptr(std::runtime_error("Learner sync run stalled")), true);
    });
}

// Every wait of a run goes through here: a step whose answer was cancelled fails the run (it
// would otherwise never end, and with it the push and the poll), and each answer that comes
// restarts the stall watch.
template <class T, class F>
void LearnerDataSyncService::runStep(const std::shared_ptr<Run>& run, QFuture<T> future, QObject* owner,
                                     F fn) {
    onFinishedOn(future, owner, [this, run, fn = std::move(fn)](QFuture<T> done) mutable {
        // An answer for a run that has ended, for example one given up as stalled, is dropped here
        // and cannot touch its successor.
        if (running_ != run) return;
        watchStall(run);
        if (then_on_detail::cancelledWithoutFailure(QFuture<void>(done)))
            return finishRun(
                run, std::make_exception_ptr(std::runtime_error("Learner sync step was cancelled")), true);
        // Called outside a try block, so fn has to catch its own failures and end in finishRun().
        // An exception that got out would leave the run in running_ until the stall watch ends it.
        fn(done);
    });
}

QFuture<void> LearnerDataSyncService::sync() {
    if (disposed_ || !env_.client->config().enabled() || !env_.client->hasSession() || !env_.signedIn())
        return QtFuture::makeReadyFuture();
    if (running_) {
        // The change behind this call may have come after the run collected its records, so
        // another run follows. The caller's future ends with the run under way, not with that
        // later one.
        followUp_ = true;
        return running_->outcome.future();
    }
    auto run = std::make_shared<Run>();
    // Set before the first step, because runStep() and current() take a run that is not in
    // running_ for one that has ended.
    running_ = run;
    watchStall(run);
    run->accountKey = env_.account->key();
    run->userId = env_.userId();
    run->session = env_.client->session();
    run->generation = generation_;
    run->personalTexts = settings_ ? settings_->syncPersonalTexts.value() : false;
    const QFuture<void> result = run->outcome.future();

    QObject* ctx = context_.get();
    // Each step: stop quietly when the run is no longer current; a failure ends it with a retry.
    auto fail = [this, run](std::exception_ptr e) { finishRun(run, e, true); };
    // Wraps the body of a step with the currency test and the error handling. Captures are by
    // value, guard itself included in the nested steps, since the callbacks outlive this call to
    // sync().
    auto guard = [this, run, fail](auto body) {
        return [this, run, fail, body](auto done) {
            try {
                if (!current(*run)) return finishRun(run, std::make_exception_ptr(NotCurrent{}), false);
                body(done);
            } catch (const NotCurrent&) {
                finishRun(run, std::current_exception(), false);
            } catch (...) {
                fail(std::current_exception());
            }
        };
    };
    runStep(run, env_.openDatabase(), ctx,
            guard([this, run, ctx, guard](QFuture<std::shared_ptr<AppDatabase>> done) {
                run->db = done.result();
                // Weak, so a store that outlives its Run finds no flag and takes itself for
                // stopped; finishRun() hands the store to another thread to be freed.
                std::weak_ptr<std::atomic<bool>> live = run->live;
                run->store = std::make_unique<LearnerSyncStore>(
                    run->db,
                    std::make_shared<PastedPassageStore>(*env_.prefs, env_.account->prefsPrefix(), *clock_),
                    [live] {
                        const auto flag = live.lock();
                        return flag && flag->load();
                    },
                    run->personalTexts, *clock_, env_.scriptIds);
                runStep(
                    run, run->store->initialize(), ctx, guard([this, run, ctx, guard](QFuture<void> done) {
                        done.waitForFinished();
                        auto readState = [this, run, ctx, guard] {
                            run->markerSet =
                                env_.prefs->getBool(cursorResetMarkerKey(run->accountKey)).value_or(false);
                            runStep(run, run->store->readState(), ctx,
                                    guard([this, run, ctx, guard](QFuture<LearnerSyncState> done) {
                                        const LearnerSyncState state = done.result();
                                        const bool reset = cursorReset_;
                                        // Taken and cleared together, so one privacy change gives
                                        // one run from cursor 0 and not a full pull in the runs
                                        // after it.
                                        cursorReset_ = false;
                                        run->cursorAt = reset ? 0 : state.cursorAt.value_or(0);
                                        run->cursorId =
                                            reset ? std::string() : state.cursorId.value_or(std::string());
                                        run->pending = state.pending;
                                        // Without the marker even a saved cursor is set aside: the
                                        // time goes to 0 and the id is emptied with it, as the two
                                        // form one position.
                                        if (!run->markerSet) {
                                            run->cursorAt = 0;
                                            run->cursorId.clear();
                                        }
                                        run->pulledThrough =
                                            env_.prefs->getBool(pulledThroughMarkerKey(run->accountKey))
                                                .value_or(false);
                                        // New to the account: everything is pulled first, and what
                                        // is then still the learner's own change here goes up.
                                        if (!run->pulledThrough) return exchange(run);
                                        collectAndPush(run);
                                    }));
                        };
                        if (!env_.openLibrary) return readState();
                        runStep(run, env_.openLibrary(), ctx,
                                guard([this, run, ctx, guard,
                                       readState](QFuture<std::shared_ptr<ErrorLibrary>> done) {
                                    // Kept in the Run because project() works on a reference to it
                                    // while its future is pending; finishRun() closes it. The
                                    // projection ends before the state is read, so whatever it
                                    // writes is there when collect() looks.
                                    run->library = done.result();
                                    std::weak_ptr<std::atomic<bool>> live = run->live;
                                    runStep(
                                        run,
                                        LearnerActivityProjection::project(*run->library,
                                                                           [live] {
                                                                               const auto flag = live.lock();
                                                                               return flag && flag->load();
                                                                           }),
                                        ctx, guard([readState](QFuture<int> done) {
                                            (void)done.result();
                                            readState();
                                        }));
                                }));
                    }));
            }));
    return result;
}

void LearnerDataSyncService::collectAndPush(const std::shared_ptr<Run>& run) {
    runStep(run, run->store->collect(), context_.get(), [this, run](QFuture<QList<LearnerSyncRecord>> done) {
        try {
            run->records = done.result();
            if (!current(*run)) return finishRun(run, std::make_exception_ptr(NotCurrent{}), false);
            // Starts over with the new list. After a first full pull run->more is already false,
            // so an empty list takes exchange() straight to afterExchanges().
            run->next = 0;
            exchange(run);
        } catch (...) {
            finishRun(run, std::current_exception(), true);
        }
    });
}

void LearnerDataSyncService::exchange(const std::shared_ptr<Run>& run) {
    // A run goes on while either side has something left. With 1,200 small records and a server
    // that has two pages, the trips carry 500, 500 and 200 records; the third is made for the push
    // alone, as hasMore was false after the second.
    if (run->next >= run->records.size() && !run->more) {
        if (run->pulledThrough) return afterExchanges(run);
        if (!current(*run)) return finishRun(run, std::make_exception_ptr(NotCurrent{}), false);
        // Set before collectAndPush(): with nothing to collect, exchange() comes straight back to
        // this branch, and a flag still false would send it round again without end.
        run->pulledThrough = true;
        (void)env_.prefs->setBool(pulledThroughMarkerKey(run->accountKey), true);
        return collectAndPush(run);
    }
    if (!current(*run)) return finishRun(run, std::make_exception_ptr(NotCurrent{}), false);
    // The batch is cut and encoded off the UI loop: 500 records of JSON cost it tens of ms.
    QObject* pool = context_.get();
    runStep(run,
            onPool<SyncBatch>([records = run->records, from = run->next] { return cutBatch(records, from); }),
            pool, [this, run](QFuture<SyncBatch> cut) {
                SyncBatch b;
                try {
                    b = cut.result();
                } catch (...) {
                    return finishRun(run, std::current_exception(), true);
                }
                if (!current(*run)) return finishRun(run, std::make_exception_ptr(NotCurrent{}), false);
                // Moves on before the server has answered. If sending fails the run ends, and the
                // batch, not being acknowledged, is left for a later collect().
                run->next = b.next;
                if (b.oversized) run->oversized = true;
                send(run, std::move(b));
            });
}

void LearnerDataSyncService::send(const std::shared_ptr<Run>& run, SyncBatch cut) {
    const QList<LearnerSyncRecord> batch = cut.records;
    const QJsonArray wire = cut.wire;
    const QJsonObject body{{"records", wire},
                           {"since", isoOf(run->cursorAt)},
                           {"sinceSyncId", QString::fromStdString(run->cursorId)},
                           {"limit", kPageLimit}};
    QObject* ctx = context_.get();
    runStep(
        run, env_.client->send("POST", QString::fromLatin1(kPath), body), ctx,
        [this, run, batch, ctx](QFuture<ApiResult> done) {
            try {
                const ApiResult reply = done.result();
                if (reply.statusCode == 401) {
                    // The session is given up only if user, account and generation are still those
                    // the request was sent for; a late 401 must not sign out whoever came after.
                    // The run ends without a retry, since the same session would be refused again.
                    if (!disposed_ && env_.userId() == run->userId &&
                        env_.account->key() == run->accountKey && generation_ == run->generation &&
                        env_.clearRejectedSession)
                        (void)env_.clearRejectedSession();
                    return finishRun(run, std::make_exception_ptr(NotCurrent{}), false);
                }
                if (!current(*run)) return finishRun(run, std::make_exception_ptr(NotCurrent{}), false);
                const QJsonObject json =
                    reply.json && reply.json->isObject() ? reply.json->toObject() : QJsonObject();
                if (reply.statusCode != 200 || json.value("ok") != QJsonValue(true) ||
                    !json.value("rows").isArray() || !json.value("cursor").isObject())
                    throw std::runtime_error("Learner sync response " + std::to_string(reply.statusCode));
                // Parsing up to a page of rows goes to the pool, like the cutting of the batch.
                // `rows` has to be an array, while `resolved` may be absent.
                runStep(
                    run, onPool<LearnerSyncPage>([json] {
                        LearnerSyncPage parsed;
                        parsed.rows = objectsOf(json.value("rows"), "rows");
                        if (json.contains("resolved"))
                            parsed.resolved = objectsOf(json.value("resolved"), "resolved");
                        return parsed;
                    }),
                    ctx, [this, run, batch, ctx, json](QFuture<LearnerSyncPage> parsed) {
                        try {
                            LearnerSyncPage page = parsed.result();
                            if (!current(*run))
                                return finishRun(run, std::make_exception_ptr(NotCurrent{}), false);
                            const QJsonObject cursor = json.value("cursor").toObject();
                            if (!cursor.value("updatedAt").isString() || !cursor.value("syncId").isString())
                                throw std::runtime_error("Learner sync cursor is not a time and a sync id");
                            const QDateTime at = QDateTime::fromString(cursor.value("updatedAt").toString(),
                                                                       Qt::ISODateWithMs);
                            if (!at.isValid())
                                throw std::runtime_error("Learner sync cursor time is not ISO 8601");
                            page.cursorAt = at.toMSecsSinceEpoch();
                            page.cursorId = cursor.value("syncId").toString().toStdString();
                            run->more = json.value("hasMore") == QJsonValue(true);
                            // With hasMore set, an empty page or an unmoved cursor would have the
                            // next trip ask for the same page again, so the run fails instead.
                            if (run->more && (page.rows.isEmpty() || (page.cursorAt == run->cursorAt &&
                                                                      page.cursorId == run->cursorId)))
                                throw std::runtime_error("Non-advancing sync cursor");
                            // Records left waiting by earlier pages go in again, as this page may
                            // bring the parent they lack.
                            page.pending = run->pending;
                            // The page is applied only after acknowledge() has succeeded, and
                            // run->cursorAt moves only after applyPage(). A failure in either step
                            // therefore leaves the run's own cursor before this page.
                            runStep(
                                run, run->store->acknowledge(batch), ctx,
                                [this, run, page, ctx](QFuture<void> done) {
                                    try {
                                        done.waitForFinished();
                                        if (!current(*run))
                                            return finishRun(run, std::make_exception_ptr(NotCurrent{}),
                                                             false);
                                        runStep(
                                            run, run->store->applyPage(page), ctx,
                                            [this, run, page](QFuture<QList<SyncJson>> done) {
                                                try {
                                                    run->pending = done.result();
                                                    if (!current(*run))
                                                        return finishRun(
                                                            run, std::make_exception_ptr(NotCurrent{}),
                                                            false);
                                                    // Written after the first page is applied, so a run
                                                    // that fails earlier starts from 0 again the next
                                                    // time.
                                                    if (!run->markerSet) {
                                                        (void)env_.prefs->setBool(
                                                            cursorResetMarkerKey(run->accountKey), true);
                                                        run->markerSet = true;
                                                    }
                                                    // A practice level pulled from another device takes
                                                    // effect here.
                                                    for (const QList<SyncJson>* list :
                                                         {&page.resolved, &page.rows})
                                                        for (const SyncJson& record : *list) {
                                                            if (record.value("kind", SyncJson()) !=
                                                                "app_preferences")
                                                                continue;
                                                            const SyncJson payload =
                                                                record.value("payload", SyncJson::object());
                                                            const SyncJson key =
                                                                payload.is_object()
                                                                    ? payload.value("key", SyncJson())
                                                                    : SyncJson();
                                                            if (!key.is_string() ||
                                                                key.get<std::string>().rfind(kLevelKeyPrefix,
                                                                                             0) != 0)
                                                                continue;
                                                            const std::string name = key.get<std::string>();
                                                            // The value is read from the database as applyPage()
                                                            // left it, not taken from the pulled payload. This
                                                            // is no step of the run: the exchange does not wait
                                                            // for it, and a failure here does not end the run.
                                                            thenOn(
                                                                run->db->prefsDao().queryAppPreference(name),
                                                                context_.get(),
                                                                [this, run, name](
                                                                    QFuture<std::optional<AppPreferenceRow>>
                                                                        done) {
                                                                    try {
                                                                        const auto row = done.result();
                                                                        if (row && row->value &&
                                                                            current(*run) && settings_)
                                                                            (void)settings_
                                                                                ->applySyncedPracticeLevel(
                                                                                    QString::fromStdString(
                                                                                        name),
                                                                                    *row->value);
                                                                    } catch (...) {
                                                                    }
                                                                });
                                                        }
                                                    if ((!page.rows.isEmpty() || !page.resolved.isEmpty()) &&
                                                        current(*run))
                                                        env_.bumpLibraryRevision();
                                                    ++run->trips;
                                                    run->cursorAt = page.cursorAt;
                                                    run->cursorId = page.cursorId;
                                                    // The cap keeps one run from going on without end.
                                                    // At kMaxExchanges the run closes in the normal way,
                                                    // and followUp_ leaves the remaining records and
                                                    // pages to another.
                                                    if (run->trips < kMaxExchanges) return exchange(run);
                                                    followUp_ = true;
                                                    afterExchanges(run);
                                                } catch (...) {
                                                    finishRun(run, std::current_exception(), true);
                                                }
                                            });
                                    } catch (...) {
                                        finishRun(run, std::current_exception(), true);
                                    }
                                });
                        } catch (...) {
                            finishRun(run, std::current_exception(), true);
                        }
                    });
            } catch (...) {
                finishRun(run, std::current_exception(), true);
            }
        });
}

void LearnerDataSyncService::afterExchanges(const std::shared_ptr<Run>& run) {
    if (!current(*run)) return finishRun(run, std::make_exception_ptr(NotCurrent{}), false);
    QObject* ctx = context_.get();
    auto rebuild = [this, run, ctx] {
        runStep(run, run->store->rebuildSkillStates(), ctx, [this, run](QFuture<bool> done) {
            try {
                const bool wrote = done.result();
                if (!current(*run)) return finishRun(run, std::make_exception_ptr(NotCurrent{}), false);
                if (wrote) env_.bumpLibraryRevision();
                retryCount_ = 0;
                slot_.reset();
                // Set before finishRun(), which then finds the slot taken and adds no poll of its
                // own. Resetting slot_ first drops a retry still waiting from an earlier failure.
                setSlot(kPollMs, [this] { (void)sync(); });
                finishRun(run, nullptr, false);
            } catch (...) {
                finishRun(run, std::current_exception(), true);
            }
        });
    };
    if (!run->oversized) return rebuild();
    const std::string error = kOversizedError;
    // The error goes into the store's row of sync_state before the rebuild. The run still counts
    // as completed, so a record that is too large causes no retries.
    runStep(run, run->db->run<void>([error](Connection& c) {
        c.execute("UPDATE sync_state SET last_error = ? WHERE target_table = ?",
                  {SqlValue(error), SqlValue(std::string(LearnerSyncStore::kSyncStateKey))});
    }),
            ctx, [this, run, rebuild](QFuture<void> done) {
                try {
                    done.waitForFinished();
                    rebuild();
                } catch (...) {
                    finishRun(run, std::current_exception(), true);
                }
            });
}

void LearnerDataSyncService::finishRun(const std::shared_ptr<Run>& run, std::exception_ptr error,
                                       bool retry) {
    // The first call ends the run. Later ones, such as a stall timer or a late failure, find
    // another run or none and do nothing.
    if (running_ != run) return;
    run->stall.reset();
    // Must come before running_ is reset: current() compares against it and would then deny the
    // retry to every run.
    if (error && retry && current(*run)) scheduleRetry();
    // A session renewed during the run gets a run of its own.
    if (!disposed_ && env_.account->key() == run->accountKey && env_.client->hasSession() &&
        env_.client->session() != run->session)
        followUp_ = true;
    // Cleared before the outcome completes, so that a caller who syncs again from its continuation
    // gets a new run and does not join this ended one.
    running_.reset();
    run->live->store(false);
    // However it ended, a signed-in learner's next run is never left to chance: a run stopped
    // without a retry still polls.
    if (!slotDelayMs_ && !disposed_ && env_.client->config().enabled() && env_.client->hasSession() &&
        env_.signedIn())
        setSlot(kPollMs, [this] { (void)sync(); });
    // A year of tracking rows and records takes tens of ms to free: not on the UI loop.
    QThreadPool::globalInstance()->start([store = std::shared_ptr<LearnerSyncStore>(std::move(run->store)),
                                          records = std::move(run->records)] {});
    if (run->library) (void)run->library->close();
    // Completes without the error: callers learn that the run is over, not whether it succeeded.
    run->outcome.complete();
    if (followUp_ && !disposed_) {
        // Cleared first so that one request gives one more run. It goes through the debounce, so
        // changes arriving just now are taken along in the same run.
        followUp_ = false;
        notifyLocalMutation();
    }
}

}  // namespace tarvello::app
