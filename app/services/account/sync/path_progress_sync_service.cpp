/*
 * Each run of the loop opens the active account's library, works out the learner's position on
 * every stored path, records the pending local changes as usage events, and then sends all states
 * to the server and merges its answer back. The stages in `syncOnce` are lambdas written in
 * reverse order of running: library, snapshots, `states`, `record`, `exchange`, and `end` closes
 * each one. They share a `Once` object holding the account, user and session the exchange began
 * with, and a stage that finds the account changed stops. `sync` lets one loop run at a time and
 * turns calls made meanwhile into a rerun.
 */
#include "services/account/sync/path_progress_sync_service.hpp"

#include <QCoreApplication>
#include <QPromise>
#include <QTimer>

#include <algorithm>

#include "engine/dao/error_library.hpp"
#include "engine/library_events/library_events.hpp"
#include "services/curriculum/curriculum_path.hpp"
#include "services/curriculum/curriculum_plan.hpp"
#include "util/account/active_account.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/exception_text.hpp"
#include "util/core/then_on.hpp"

namespace tarvello::app {

namespace {

// The path's position as the learner sees it: the current step (else the first unlocked one)
// of all steps; 0 of 0 when no path resolves.
PathProgressState stateOf(const CurriculumProgressSnapshot& s, const std::optional<CurriculumPath>& path) {
    // The last two fields are the step number and the total, so a path that failed to resolve is
    // still reported, as 0 of 0.
    PathProgressState state{s.language, s.scenarioId, s.level, s.completedStepIds, 0, 0};
    if (!path) return state;
    state.totalSteps = path->totalSteps();
    // Starts at the last step, so a path with neither a current nor an unlocked step reads as n of
    // n, for example 5 of 5.
    state.stepNumber = state.totalSteps;
    int n = 0;
    std::optional<int> unlocked;
    for (const CurriculumUnit& unit : path->units)
        for (const CurriculumStep& step : unit.steps) {
            // Counts across units from 1: with units of 3 and 2 steps, a current step that opens
            // the second unit gives 4 of 5.
            ++n;
            if (step.state == CurriculumStepState::current) {
                state.stepNumber = n;
                return state;
            }
            // Only the first unlocked step is kept, and the scan goes on because a current step
            // further along still takes precedence.
            if (step.state == CurriculumStepState::unlocked && !unlocked) unlocked = n;
        }
    if (unlocked) state.stepNumber = *unlocked;
    return state;
}

}  // namespace

// One exchange's state: the account, user and session it began with, and its library.
struct PathProgressSyncService::Once {
    // Compared with the active account between the stages, so that work begun for one account is
    // not carried on under another.
    QString accountKey;
    std::optional<QString> userId;
    // Compared with the client's session just before the request; a session replaced in the
    // meantime postpones the exchange.
    std::optional<SessionTokens> session;
    std::shared_ptr<ErrorLibrary> library;
    QList<CurriculumProgressSnapshot> snapshots;
    QList<PathProgressState> states;
    // Set once an event has been written in this exchange; without one the usage upload is not
    // started.
    bool recorded = false;
    QPromise<void> done;
};

// `retry_` is built from `*clock_`, so `clock_` has to stay declared before it in the class.
// `context_` is declared last and therefore destroyed first, which cancels the zero timers bound
// to it before the other members go.
PathProgressSyncService::PathProgressSyncService(Env env)
    : env_(std::move(env)),
      clock_(env_.clock ? env_.clock : &Clock::system()),
      retry_(*clock_),
      context_(new QObject) {
    // Filling in the default here lets the merge loop call the function without testing it.
    if (!env_.bumpLibraryRevision)
        env_.bumpLibraryRevision = [] { LibraryEvents::instance().bumpLibraryRevision(); };
}

PathProgressSyncService::~PathProgressSyncService() {
    dispose();
}

nlohmann::ordered_json PathProgressSyncService::activityPayloadFor(const PathProgressState& state) {
    QStringList ids(state.completedStepIds.cbegin(), state.completedStepIds.cend());
    // Sorting gives the same set of steps the same payload text, whatever order the ids arrive in.
    ids.sort();
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const QString& id : ids) list.push_back(id.toStdString());
    nlohmann::ordered_json full{
        {"l2_code", state.l2Code.toStdString()}, {"scenario_id", state.scenarioId.toStdString()},
        {"level", state.level.toStdString()},    {"completed_step_ids", list},
        {"step_number", state.stepNumber},       {"total_steps", state.totalSteps}};
    // The size is that of the serialised UTF-8 text in bytes, not characters. Exactly 16384 bytes
    // still travels in full; one more and the ids are replaced by their count and a flag saying
    // they were left out.
    if (full.dump().size() <= static_cast<std::size_t>(kPayloadLimitBytes)) return full;
    return {{"l2_code", state.l2Code.toStdString()}, {"scenario_id", state.scenarioId.toStdString()},
            {"level", state.level.toStdString()},    {"completed_step_count", ids.size()},
            {"completed_step_ids_omitted", true},    {"step_number", state.stepNumber},
            {"total_steps", state.totalSteps}};
}

void PathProgressSyncService::onLocalProgressChanged(const CurriculumProgressSnapshot& snapshot) {
    if (disposed_) return;
    const QString accountKey = env_.account->key();
    // The NUL separator keeps the account part and the path part from running into each other, so
    // two different pairs do not form one key.
    const QString key = accountKey + QChar(0) + snapshot.identityKey();
    // A new serial is drawn even when the key is already queued; `record` uses it to tell this
    // change from an older one it is still writing.
    Pending entry{key, accountKey, snapshot, ++serial_};
    const auto it =
        std::find_if(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.key == key; });
    // A second change of the same path takes over the queued entry and its place in the order, so
    // only the latest snapshot per path waits.
    if (it != pending_.end())
        *it = std::move(entry);
    else
        pending_.push_back(std::move(entry));
    (void)sync();
}

void PathProgressSyncService::dispose() {
    disposed_ = true;
    retry_.reset();
}

QFuture<void> PathProgressSyncService::sync() {
    if (disposed_) return QtFuture::makeReadyFuture();
    if (running_) {
        // The caller gets a finished future at once and does not wait for the rerun; the future of
        // the call that started the loop covers it.
        rerun_ = true;
        return QtFuture::makeReadyFuture();
    }
    running_ = true;
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> out = done->future();
    runLoop(done);
    return out;
}

void PathProgressSyncService::runLoop(std::shared_ptr<QPromise<void>> done) {
    // Cleared before the exchange starts, so that a request arriving while it runs is seen
    // afterwards. However many arrive, they add up to one rerun.
    rerun_ = false;
    thenOn(syncOnce(), context_.get(), [this, done](QFuture<void>) {
        if (rerun_ && !disposed_) return runLoop(done);
        // Lowered before the future finishes, so a continuation that calls `sync` starts a new
        // loop instead of asking for a rerun of one that has ended.
        running_ = false;
        done->finish();
    });
}

void PathProgressSyncService::scheduleRetry() {
    // With the service disabled or nobody signed in, a retry would stop before the request anyway,
    // so none is scheduled.
    if (disposed_ || !env_.client->config().enabled() || !env_.signedIn()) return;
    retry_.schedule([this] { (void)sync(); });
}

void PathProgressSyncService::logFailure(const char* event, std::exception_ptr error) {
    if (env_.log) env_.log->log(QString::fromLatin1(event), {{"err", exceptionText(error)}});
}

QFuture<void> PathProgressSyncService::syncOnce() {
    if (disposed_) return QtFuture::makeReadyFuture();
    auto once = std::make_shared<Once>();
    once->done.start();
    once->accountKey = env_.account->key();
    once->userId = env_.userId();
    once->session = env_.client->session();
    QFuture<void> out = once->done.future();
    QObject* ctx = context_.get();
    // `disposed_` is tested first, so the environment is not consulted after `dispose`.
    const auto stale = [this, once] { return disposed_ || env_.account->key() != once->accountKey; };
    // Ends the exchange: failures sorted as the server's rejection, no reply, or anything else.
    const auto end = [this, once](std::exception_ptr error) {
        if (error) {
            try {
                std::rethrow_exception(error);
            } catch (const AccountUnauthorizedException&) {
                // The server refused the session, so repeating the request with it would not help:
                // the back-off is reset and the session handed over to be cleared. A failure of
                // that clearing is only logged.
                retry_.reset();
                if (env_.clearRejectedSession)
                    thenOn(env_.clearRejectedSession(), context_.get(), [this](QFuture<void> f) {
                        try {
                            f.waitForFinished();
                        } catch (...) {
                            logFailure("path.progress.session.reject.failed", std::current_exception());
                        }
                    });
            } catch (const AccountNetworkException&) {
                // No reply counts as an ordinary condition: it is retried without a log entry,
                // unlike the failures below.
                scheduleRetry();
            } catch (...) {
                logFailure("path.progress.sync.failed", error);
                scheduleRetry();
            }
        }
        // The library is null when opening it failed or has not happened yet. The promise then
        // finishes without an exception, so callers of `sync` do not see the failure.
        if (once->library) (void)once->library->close();
        once->done.finish();
    };
    const auto exchange = [this, once, ctx, stale, end] {
        // Reached after the local events were recorded, so a signed-out learner's changes are
        // still written; the exchange merely ends here without a retry.
        if (!env_.client->config().enabled() || !env_.signedIn() || !env_.client->hasSession())
            return end(nullptr);
        // The account key, user id and session can change at different moments during a sign-in or
        // switch. Unless all still agree with what was captured at the start, the states are not
        // sent, and a later run captures them afresh.
        if (stale() || !once->userId || ActiveAccount::accountKeyFor(once->userId) != once->accountKey ||
            env_.userId() != once->userId || env_.client->session() != once->session) {
            scheduleRetry();
            return end(nullptr);
        }
        thenOn(env_.client->syncPathProgress(once->states), ctx,
               [this, once, ctx, stale, end](QFuture<std::optional<QList<PathProgressState>>> f) {
                   try {
                       const auto answer = f.result();
                       if (!answer) {
                           scheduleRetry();
                           return end(nullptr);
                       }
                       // An answer for a user who is no longer active is dropped before anything
                       // is merged.
                       if (stale() || env_.userId() != once->userId) return end(nullptr);
                       // Merged one after another; the library revision moves once for them all.
                       auto added = std::make_shared<bool>(false);
                       auto rest = std::make_shared<QList<PathProgressState>>(*answer);
                       auto next = std::make_shared<std::function<void()>>();
                       *next = [this, once, ctx, stale, end, added, rest, next] {
                           if (stale()) return end(nullptr);
                           if (rest->isEmpty()) {
                               if (*added) env_.bumpLibraryRevision();
                               // The back-off starts over only here, after every returned state
                               // was merged, not as soon as the server answers.
                               retry_.reset();
                               // The loop lets go of itself once this call has returned.
                               QTimer::singleShot(0, ctx, [next] { *next = nullptr; });
                               // `end` is one of the captures of the function now running, so
                               // clearing that function directly, without the timer, would destroy
                               // `end` just before this call.
                               return end(nullptr);
                           }
                           const PathProgressState s = rest->takeFirst();
                           thenOn(CurriculumProgressStore(*once->library)
                                      .mergeSnapshot({s.l2Code, s.scenarioId, s.level, s.completedStepIds}),
                                  ctx, [added, next, end](QFuture<bool> m) {
                                      try {
                                          if (m.result()) *added = true;
                                      } catch (...) {
                                          return end(std::current_exception());
                                      }
                                      (*next)();
                                  });
                       };
                       (*next)();
                   } catch (...) {
                       end(std::current_exception());
                   }
               });
    };
    // The pending changes of this account, recorded as events in the order they came.
    const auto record = [this, once, ctx, stale, end, exchange] {
        auto entries = std::make_shared<std::vector<Pending>>();
        // Entries are copied, not taken out, so a change whose event is not written yet stays in
        // `pending_`. Changes of another account are left there until an exchange runs for that
        // account.
        for (const Pending& p : pending_)
            if (p.accountKey == once->accountKey) entries->push_back(p);
        auto next = std::make_shared<std::function<void()>>();
        *next = [this, once, ctx, stale, end, exchange, entries, next] {
            if (stale()) return end(nullptr);
            if (entries->empty()) {
                // The loop lets go of itself once this call has returned.
                QTimer::singleShot(0, ctx, [next] { *next = nullptr; });
                // Started before the exchange and independent of it, so recorded events can go up
                // even when the progress itself cannot be sent.
                if (once->recorded && env_.activityUpload) env_.activityUpload();
                return exchange();
            }
            const Pending p = entries->front();
            entries->erase(entries->begin());
            thenOn(CurriculumPlanResolver(*once->library)
                       .resolve(p.snapshot.language, p.snapshot.level, p.snapshot.completedStepIds,
                                p.snapshot.scenarioId),
                   ctx, [this, once, p, next, end](QFuture<ResolvedCurriculumPlan> f) {
                       std::optional<CurriculumPath> path;
                       try {
                           // A plan that does not resolve leaves the path empty, and the event is
                           // still recorded, with position 0 of 0.
                           path = f.result().path;
                       } catch (...) {
                       }
                       const PathProgressState state = stateOf(p.snapshot, path);
                       // Without a recorder the write counts as done, and the entry leaves the
                       // queue like a recorded one.
                       QFuture<void> written =
                           env_.recordEvent
                               ? env_.recordEvent(QStringLiteral("path_progress"), activityPayloadFor(state))
                               : QtFuture::makeReadyFuture();
                       thenOn(written, context_.get(), [this, once, p, next, end](QFuture<void> w) {
                           try {
                               w.waitForFinished();
                           } catch (...) {
                               // The entry has not been erased, so the retry scheduled by `end`
                               // finds it again together with those behind it.
                               return end(std::current_exception());
                           }
                           once->recorded = true;
                           // A newer change of the same path that came meanwhile stays pending.
                           std::erase_if(pending_, [&](const Pending& e) {
                               // If serial 7 is being written and a newer change replaced it with
                               // serial 8, nothing matches, and the rerun that change asked for
                               // records 8.
                               return e.key == p.key && e.serial == p.serial;
                           });
                           (*next)();
                       });
                   });
        };
        (*next)();
    };
    // Every path's state with its display position.
    const auto states = [this, once, ctx, stale, end, record] {
        auto rest = std::make_shared<QList<CurriculumProgressSnapshot>>(once->snapshots);
        auto next = std::make_shared<std::function<void()>>();
        *next = [once, ctx, stale, end, record, rest, next] {
            if (stale()) return end(nullptr);
            if (rest->isEmpty()) {
                // The loop lets go of itself once this call has returned.
                QTimer::singleShot(0, ctx, [next] { *next = nullptr; });
                return record();
            }
            const CurriculumProgressSnapshot s = rest->takeFirst();
            thenOn(CurriculumPlanResolver(*once->library)
                       .resolve(s.language, s.level, s.completedStepIds, s.scenarioId),
                   ctx, [once, s, next](QFuture<ResolvedCurriculumPlan> f) {
                       std::optional<CurriculumPath> path;
                       try {
                           path = f.result().path;
                       } catch (...) {
                       }
                       // Appended even when the plan failed to resolve: the completed steps still
                       // have to reach the server, only the position is 0 of 0.
                       once->states.append(stateOf(s, path));
                       (*next)();
                   });
        };
        (*next)();
    };
    thenOn(env_.openLibrary(), ctx,
           [once, ctx, stale, end, states](QFuture<std::shared_ptr<ErrorLibrary>> f) {
               try {
                   once->library = f.result();
                   // The library is stored before this check so that `end` can close it when the
                   // account changed during opening.
                   if (stale()) return end(nullptr);
                   thenOn(CurriculumProgressStore(*once->library).snapshots(), ctx,
                          [once, end, states](QFuture<QList<CurriculumProgressSnapshot>> s) {
                              try {
                                  once->snapshots = s.result();
                              } catch (...) {
                                  return end(std::current_exception());
                              }
                              states();
                          });
               } catch (...) {
                   end(std::current_exception());
               }
           });
    return out;
}

}  // namespace tarvello::app
