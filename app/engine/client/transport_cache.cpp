/*
 * Shares one engine transport between its users, counts its holders and stops the engine when the
 * last one lets go. acquire hands out the shared transport and release gives it back; invalidate
 * drops it whatever the count, after a failed warm-up, a lost engine or a pack change. Warm-ups
 * run as a chain of futures, and the boot one publishes its progress to the engine state and app
 * health. alive_ tells late callbacks whether the cache still exists, and a generation number
 * keeps a run begun before a reconfiguration from writing its outcome into the new state.
 */
#include "engine/client/transport_cache.hpp"

#include <QDateTime>
#include <QDebug>
#include <QUrl>

#include "engine/client/async.hpp"
#include "engine/client/engine_errors.hpp"
#include "engine/client/model_pack_environment.hpp"
#include "engine/client/prewarm_audio.hpp"

namespace tarvello::app {

namespace {

std::unique_ptr<TransportCache>& installed() {
    static std::unique_ptr<TransportCache> cache;
    return cache;
}

// Runs one step, waits for its future, then calls itself with the next index. A failure or a throw
// ends the chain, so with steps A, B and C a failing B means C is not called. The shared pointer
// keeps the step functions, and what they captured, alive between the calls; an empty list
// completes at once.
void stepFrom(QObject* context, std::shared_ptr<std::vector<std::function<QFuture<void>()>>> steps,
              std::size_t index, Completer<void> done) {
    if (index >= steps->size()) return done.complete();
    QFuture<void> step;
    try {
        step = (*steps)[index]();
    } catch (...) {
        return done.fail(std::current_exception());
    }
    whenDone<void>(step, context, [context, steps, index, done](QFuture<void> finished) {
        if (const std::exception_ptr failure = failureOf(finished)) return done.fail(failure);
        stepFrom(context, steps, index + 1, done);
    });
}

QFuture<void> asVoid(QObject* context, const QFuture<int>& future) {
    Completer<void> done;
    whenDone<int>(future, context, [done](QFuture<int> f) {
        if (const std::exception_ptr failure = failureOf(f)) return done.fail(failure);
        done.complete();
    });
    return done.future();
}

QString utcNow(const Clock& clock) {
    return clock.now().toUTC().toString(Qt::ISODateWithMs);
}

}  // namespace

QFuture<void> runInSequence(QObject* context, std::vector<std::function<QFuture<void>()>> steps) {
    Completer<void> done;
    stepFrom(context, std::make_shared<std::vector<std::function<QFuture<void>()>>>(std::move(steps)), 0,
             done);
    return done.future();
}

QString WarmupInstallTracker::keyFor(const QString& model, const QString& revision) {
    // Encoded as a URI component: letters, digits and -_.!~*'() stay.
    const QByteArray keep = "!*'()";
    return QStringLiteral("telemetry.engineWarmup.firstSuccess.v1.") +
           QString::fromLatin1(QUrl::toPercentEncoding(model, keep)) + QLatin1Char('.') +
           QString::fromLatin1(QUrl::toPercentEncoding(revision, keep));
}

// True once per model and revision. A flag that can't be written gives false, so an installation
// is not reported as new over and over; the next call tries again.
bool WarmupInstallTracker::claimFirstSuccess(KeyValuePrefs& prefs, const QString& model,
                                             const QString& revision) {
    const QString key = keyFor(model, revision);
    if (prefs.flag(key).value_or(false)) return false;
    return prefs.setFlag(key, true);
}

// The phoneme revision is bundle, precision and calibration key, such as
// "wav2vec2.onnx:int8:cal-1"; a target other than phoneme or asr gets the pack id. With no active
// pack the lookup throws and the answer is "unknown".
QString activeModelRevision(const QString& target) {
    try {
        const ModelConfig& config = ModelConfig::active();
        if (target == QLatin1String("phoneme"))
            return config.phoneme.coremlBundleName + QLatin1Char(':') + config.phoneme.precision +
                   QLatin1Char(':') + config.phoneme.calibrationKey;
        if (target == QLatin1String("asr")) return config.asr.variant + QLatin1Char(':') + config.asr.folder;
        return config.id;
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

TransportCacheRef::TransportCacheRef(TransportCache& cache) : cache_(&cache), alive_(cache.alive_) {}

// Both tests are needed. Late callbacks may still own a copy of the flag after the cache is gone,
// so the lock can succeed; the false written by the destructor then gives null.
TransportCache* TransportCacheRef::get() const {
    const std::shared_ptr<bool> alive = alive_.lock();
    return alive && *alive ? cache_ : nullptr;
}

TransportCache::TransportCache(Factory factory, EngineState& engineState, AppHealthNotifier& health,
                               Clock& clock, WarmupHooks hooks)
    : factory_(std::move(factory)),
      engineState_(&engineState),
      health_(&health),
      clock_(&clock),
      hooks_(std::move(hooks)) {
    // Completed up front so that the first reconfiguration has nothing to wait for.
    reconfigurationTail_.complete();
    if (!hooks_.modelRevision) hooks_.modelRevision = activeModelRevision;
}

TransportCache::~TransportCache() {
    *alive_ = false;
    if (shared_) shared_->onEngineLost = nullptr;
}

TransportCache& TransportCache::instance() {
    if (!installed()) throw StateError(QStringLiteral("The engine transport cache is not installed."));
    return *installed();
}

void TransportCache::install(std::unique_ptr<TransportCache> cache) {
    installed() = std::move(cache);
}

// Makes the transport the shared one and watches it for engine loss. The handler is stored in the
// transport, so it holds a weak pointer; a strong one would keep the transport alive through
// itself. Comparing with shared_ keeps the loss of an old transport from dropping its successor.
std::shared_ptr<StreamTransport> TransportCache::adopt(std::shared_ptr<StreamTransport> transport) {
    shared_ = std::move(transport);
    // The engine process ended under the transport: forget it, so the next acquire starts
    // a fresh engine instead of failing on a dead one.
    std::weak_ptr<StreamTransport> weak = shared_;
    const std::shared_ptr<bool> alive = alive_;
    shared_->onEngineLost = [this, alive, weak] {
        if (!*alive) return;
        if (std::shared_ptr<StreamTransport> lost = weak.lock(); lost && lost == shared_)
            (void)invalidate(lost);
    };
    return shared_;
}

std::shared_ptr<StreamTransport> TransportCache::prime() {
    if (shared_) return shared_;
    try {
        return adopt(factory_());
    } catch (...) {
        return nullptr;
    }
}

// When prime fails the factory is run a second time, outside the catch, so its exception reaches
// the caller. The count is raised after that and is not touched by a failure.
std::shared_ptr<StreamTransport> TransportCache::acquire() {
    std::shared_ptr<StreamTransport> transport = prime();
    if (!transport) transport = adopt(factory_());
    ++count_;
    return transport;
}

// A transport that is not the shared one, such as one already replaced, is ignored and does not
// lower the count of its successor. With two holders the first release goes from 2 to 1 and
// returns; the second reaches 0 and stops the engine.
QFuture<void> TransportCache::release(const std::shared_ptr<StreamTransport>& transport) {
    if (!transport || transport != shared_) return doneFuture();
    if (count_ >= 1) --count_;
    if (count_ >= 1) return doneFuture();
    // Taken out of the cache before the stop, which may take time, so that an acquire in the
    // meantime builds a new transport. Clearing the handler keeps the intended stop from being
    // treated as a loss.
    std::shared_ptr<StreamTransport> stopping = std::exchange(shared_, nullptr);
    stopping->onEngineLost = nullptr;
    engineState_->resetEngineWarmupStages();
    return asVoid(&context_, stopping->stop());
}

// Old holders may still call release afterwards; their transport no longer matches shared_, so
// those calls do nothing.
QFuture<void> TransportCache::invalidate(const std::shared_ptr<StreamTransport>& transport) {
    if (!transport || transport != shared_) return doneFuture();
    std::shared_ptr<StreamTransport> stopping = std::exchange(shared_, nullptr);
    stopping->onEngineLost = nullptr;
    count_ = 0;
    engineState_->resetEngineWarmupStages();
    return asVoid(&context_, stopping->stop());
}

QFuture<void> TransportCache::startIfIdle(const std::shared_ptr<StreamTransport>& transport) {
    return transport->isRunning() ? doneFuture() : transport->start();
}

void TransportCache::log(const QString& event, const nlohmann::ordered_json& fields, const QString& console) {
    qInfo().noquote() << "[engine.warmup]" << console;
    if (hooks_.log) hooks_.log(event, fields);
}

// The device tier may come later, so the record is built in a callback that copies its inputs. A
// missing tier hook, a hook that throws and a failed lookup fall back to the default tier.
void TransportCache::recordMetric(const QString& target, const QString& revision, qint64 elapsedMs, bool ok) {
    const auto record = [this, alive = alive_, target, revision, elapsedMs, ok](const DeviceTierInfo& tier) {
        if (!*alive) return;
        try {
            // ok is tested first, so a failed warm-up doesn't use up the first-success flag.
            // Without prefs a success is reported as returning.
            const bool first = ok && hooks_.prefs != nullptr &&
                               WarmupInstallTracker::claimFirstSuccess(*hooks_.prefs, target, revision);
            nlohmann::ordered_json payload;
            payload["model"] = target.toStdString();
            payload["model_revision"] = revision.toStdString();
            payload["elapsed_ms"] = elapsedMs;
            payload["ok"] = ok;
            payload["install_first_warm"] = first;
            payload["warmup_run"] = !ok ? "failed" : first ? "install_first" : "returning";
            const nlohmann::ordered_json device = tier.toPayload();
            for (const auto& [key, value] : device.items()) payload[key] = value;
            if (hooks_.usage) hooks_.usage(QStringLiteral("engine_warmup"), payload);
        } catch (...) {
            // the metric never fails a warm-up
        }
    };
    if (!hooks_.deviceTier) return record(DeviceTierInfo{});
    QFuture<DeviceTierInfo> tier;
    try {
        tier = hooks_.deviceTier();
    } catch (...) {
        return record(DeviceTierInfo{});
    }
    whenDone<DeviceTierInfo>(tier, &context_, [record](QFuture<DeviceTierInfo> f) {
        DeviceTierInfo info;
        if (!failureOf(f)) info = f.result();
        record(info);
    });
}

QFuture<void> TransportCache::timedWarmup(const std::shared_ptr<StreamTransport>& transport,
                                          const QString& target) {
    // Read before the request goes out: a pack switched during the warm-up must not change the
    // revision the time is booked under.
    const QString revision = hooks_.modelRevision(target);
    const qint64 startedMs = clock_->monotonicMs();
    Completer<void> done;
    whenDone<StreamResponse>(
        transport->warmup(QStringLiteral("__warmup_") + target, target), &context_,
        [this, alive = alive_, done, target, revision, startedMs](QFuture<StreamResponse> reply) {
            std::exception_ptr failure = failureOf(reply);
            // A reply that carries the engine's error is a failed warm-up, not a ready one.
            if (!failure && reply.result().error)
                failure = std::make_exception_ptr(EventChannelTransportException(
                    QStringLiteral("Engine warm-up of ") + target + QStringLiteral(" failed: ") +
                    reply.result().error->toString()));
            if (*alive) recordMetric(target, revision, clock_->monotonicMs() - startedMs, !failure);
            failure ? done.fail(failure) : done.complete();
        });
    return done.future();
}

// Sends one generated tone for analysis and waits for its reply, a stream error or the limit,
// whichever is first. settle drops the listener and the timer so that the others can't follow.
// Both are in place before the send, so a quick reply isn't missed. The holders are shared because
// the callbacks need them before they are filled.
QFuture<void> TransportCache::prewarmInference(const std::shared_ptr<StreamTransport>& transport) {
    Completer<void> done;
    auto subscription = std::make_shared<Subscription>();
    auto timer = std::make_shared<Subscription>();
    const auto settle = [subscription, timer] {
        subscription->reset();
        timer->reset();
    };
    *subscription = transport->listenResponses(
        {[done, settle](const StreamResponse& r) {
             if (r.chunkId != kPrewarmChunkId) return;
             settle();
             if (r.error) {
                 done.fail(
                     StateError(QStringLiteral("Engine prewarm inference failed: ") + r.error->toString()));
             } else {
                 done.complete();
             }
         },
         [done, settle](const std::exception_ptr& e) {
             settle();
             done.fail(e);
         },
         {}});
    *timer = clock_->startTimer(kPrewarmLimitMs, [done, settle] {
        settle();
        done.fail(
            TimeoutException(QStringLiteral("Prewarm \"__prewarm_inference__\" timed out"), kPrewarmLimitMs));
    });
    StreamRequest request;
    request.chunkId = kPrewarmChunkId;
    request.op = QStringLiteral("analyze");
    request.audioB64 = PrewarmAudio::buildBase64();
    request.isFinal = true;
    transport->send(request);
    return done.future();
}

// Wraps a warm-up in state, health and log updates. A call made while one is running gets the same
// future, and its own body is not run.
QFuture<void> TransportCache::runWarmup(std::function<QFuture<void>()> body) {
    if (warmupInFlight_) return warmupInFlight_->future();
    // Compared again at the end. If a reconfiguration raised generation_ from 0 to 1 meanwhile,
    // the run still logs and completes its future but leaves state, health and warmupInFlight_
    // alone, since these then belong to the new configuration.
    const int generation = generation_;
    engineState_->engineWarmupState.set(EngineWarmupState::running);
    engineState_->engineWarmupDetail.set(QString());
    health_->setAppHealth(makeAppHealth(AppHealth::warming, kWarmingHealthText));
    const QString startedAt = utcNow(*clock_);
    log(QStringLiteral("engine.warmup.start"), nlohmann::ordered_json{{"at_utc", startedAt.toStdString()}},
        QStringLiteral("start at_utc=") + startedAt);
    const qint64 startedMs = clock_->monotonicMs();

    const SharedOutcome<void> done;
    // Stored before body runs, so a call from inside it joins this run.
    warmupInFlight_ = done;
    QFuture<void> run;
    try {
        run = body();
    } catch (...) {
        run = failedFuture<void>(std::current_exception());
    }
    whenDone<void>(
        run, &context_, [this, alive = alive_, done, generation, startedMs](QFuture<void> finished) {
            const std::exception_ptr failure = failureOf(finished);
            if (!*alive) return failure ? done.fail(failure) : done.complete();
            const bool current = generation == generation_;
            const qint64 elapsed = clock_->monotonicMs() - startedMs;
            const QString now = utcNow(*clock_);
            if (!failure) {
                if (current) {
                    engineState_->engineWarmupState.set(EngineWarmupState::ready);
                    health_->setAppHealth(readyAppHealth());
                }
                log(QStringLiteral("engine.warmup.ready"),
                    nlohmann::ordered_json{{"at_utc", now.toStdString()}, {"elapsed_ms", elapsed}},
                    QStringLiteral("ready elapsed_ms=%1").arg(elapsed));
            } else {
                const QString text = errorText(failure);
                if (current) {
                    engineState_->engineWarmupDetail.set(text);
                    engineState_->engineWarmupState.set(EngineWarmupState::failed);
                    health_->setAppHealth(makeAppHealth(AppHealth::error, text));
                }
                log(QStringLiteral("engine.warmup.failed"),
                    nlohmann::ordered_json{
                        {"at_utc", now.toStdString()}, {"elapsed_ms", elapsed}, {"err", text.toStdString()}},
                    QStringLiteral("failed elapsed_ms=%1 error=%2").arg(elapsed).arg(text));
            }
            // Cleared before the future completes, so a caller that retries from its continuation
            // starts a new run.
            if (current) warmupInFlight_.reset();
            failure ? done.fail(failure) : done.complete();
        });
    return done.future();
}

QFuture<void> TransportCache::warmupAtBoot() {
    // The ready state alone is not enough: it stays set when the engine is lost, while the
    // transport is dropped.
    if (engineState_->engineWarmupState.value() == EngineWarmupState::ready && shared_ &&
        shared_->isRunning()) {
        qInfo().noquote() << "[engine.warmup] already-ready";
        return doneFuture();
    }
    return runWarmup([this]() -> QFuture<void> {
        // Never released: a successful boot warm-up holds the engine for the rest of the run.
        std::shared_ptr<StreamTransport> transport = acquire();
        QFuture<void> steps = runInSequence(
            &context_,
            {[this, transport] { return startIfIdle(transport); },
             [this, transport] { return timedWarmup(transport, QStringLiteral("phoneme")); },
             [this, transport] { return timedWarmup(transport, QStringLiteral("asr")); },
             [this, transport] {
                 Completer<void> done;
                 whenDone<StreamResponse>(transport->warmup(), &context_, [done](QFuture<StreamResponse> f) {
                     std::exception_ptr failure = failureOf(f);
                     if (!failure && f.result().error)
                         failure = std::make_exception_ptr(EventChannelTransportException(
                             QStringLiteral("Engine warm-up failed: ") + f.result().error->toString()));
                     failure ? done.fail(failure) : done.complete();
                 });
                 return done.future();
             },
             [this, transport] { return prewarmInference(transport); }});
        return invalidatedOnFailure(transport, steps);
    });
}

// Does not go through runWarmup, so boot state and health stay as they are and two calls are two
// runs. A successful call keeps its reference, which keeps the engine up.
QFuture<void> TransportCache::warmupDaemon(const QString& target) {
    std::shared_ptr<StreamTransport> transport;
    try {
        transport = acquire();
    } catch (...) {
        return failedFuture<void>(std::current_exception());
    }
    QFuture<void> steps =
        runInSequence(&context_, {[this, transport] { return startIfIdle(transport); },
                                  [this, transport, target] { return timedWarmup(transport, target); }});
    return invalidatedOnFailure(transport, steps);
}

// Waits for the stop before passing on the failure, and passes on the original one even if the
// stop fails too. If the transport was already replaced, invalidate does nothing.
QFuture<void> TransportCache::invalidatedOnFailure(const std::shared_ptr<StreamTransport>& transport,
                                                   const QFuture<void>& work) {
    Completer<void> done;
    whenDone<void>(work, &context_, [this, alive = alive_, transport, done](QFuture<void> finished) {
        const std::exception_ptr failure = failureOf(finished);
        if (!failure) return done.complete();
        if (!*alive) return done.fail(failure);
        // A failed warm-up leaves no half-warmed engine behind.
        whenDone<void>(invalidate(transport), &context_,
                       [done, failure](QFuture<void>) { done.fail(failure); });
    });
    return done.future();
}

// Raising the generation detaches a run in flight, and dropping warmupInFlight_ lets the next
// warm-up start instead of joining it.
void TransportCache::resetForReconfiguration() {
    ++generation_;
    warmupInFlight_.reset();
    engineState_->engineWarmupState.set(EngineWarmupState::idle);
    engineState_->engineWarmupDetail.set(QString());
    engineState_->clearEngineModelBundle();
    engineState_->resetEngineWarmupStages();
    health_->setNow(initialAppHealth());
}

// Calls line up: each takes the current tail as its predecessor and puts its own outcome in its
// place before waiting. With A, B and C in a row, B waits for A and C for B, including the warm-up
// if one was asked for. The new transport is built when the call's turn comes, not when the call
// is made.
QFuture<void> TransportCache::reconfigureForActiveModelPack(bool warmup) {
    const SharedOutcome<void> done;
    const SharedOutcome<void> previous = reconfigurationTail_;
    reconfigurationTail_ = done;
    // A failed earlier step does not block this one.
    whenDone<void>(previous.future(), &context_, [this, alive = alive_, done, warmup](QFuture<void>) {
        if (!*alive) return done.complete();
        whenDone<void>(invalidateActive(), &context_, [this, alive, done, warmup](QFuture<void>) {
            if (!*alive) return done.complete();
            resetForReconfiguration();
            (void)prime();
            if (!warmup) return done.complete();
            whenDone<void>(warmupAtBoot(), &context_, [done](QFuture<void> f) {
                const std::exception_ptr failure = failureOf(f);
                failure ? done.fail(failure) : done.complete();
            });
        });
    });
    return done.future();
}

}  // namespace tarvello::app
