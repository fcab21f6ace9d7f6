#pragma once

// The one shared engine transport, reference-counted: features acquire it while they
// need the engine and release it afterwards; the last release or an invalidation stops
// it; a change of model composition rebuilds it. Also the boot warm-up (phoneme, asr,
// everything, then one analysis of the built-in tone), the per-recogniser warm-up and
// their usage metric.

#include <QFuture>
#include <QObject>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/client/async.hpp"
#include "engine/client/stream_transport.hpp"
#include "state/app_health.hpp"
#include "state/engine_state.hpp"
#include "state/key_value_prefs.hpp"
#include "state/machine_info.hpp"
#include "util/core/clock.hpp"

namespace tarvello::app {

inline constexpr qint64 kPrewarmLimitMs = 120'000;
inline const QString kPrewarmChunkId = QStringLiteral("__prewarm_inference__");
inline const QString kWarmingHealthText = QStringLiteral(
    "Loading the speech models — the first launch can take a minute or two, then it starts in seconds.");

// Where the warm-up reports to; every hook may be left empty.
struct WarmupHooks {
    // Capture-log events "engine.warmup.start", ".ready", ".failed" with their fields.
    std::function<void(const QString& event, const nlohmann::ordered_json& fields)> log;
    // The usage event "engine_warmup" with its payload.
    std::function<void(const QString& event, const nlohmann::ordered_json& payload)> usage;
    std::function<QFuture<DeviceTierInfo>()> deviceTier;
    KeyValuePrefs* prefs = nullptr;  // first-success claims; none: every warm-up counts as returning
    // The model revision of a warm-up target, from the active composition.
    std::function<QString(const QString& target)> modelRevision;
};

// True exactly once per model and revision on this machine.
class WarmupInstallTracker {
  public:
    static bool claimFirstSuccess(KeyValuePrefs& prefs, const QString& model, const QString& revision);
    static QString keyFor(const QString& model, const QString& revision);
};

// The model revision of "phoneme", "asr" or anything else in the active composition,
// "unknown" before the catalogue is loaded.
QString activeModelRevision(const QString& target);

class TransportCache;

// The cache as held by what may outlive it: the App lets the process's cache go as its
// event loop ends, before the window and the screens holding takes are torn down.
class TransportCacheRef {
  public:
    TransportCacheRef() = default;
    explicit TransportCacheRef(TransportCache& cache);
    // None once the cache is gone.
    TransportCache* get() const;

  private:
    TransportCache* cache_ = nullptr;
    std::weak_ptr<bool> alive_;
};

class TransportCache {
  public:
    using Factory = std::function<std::shared_ptr<StreamTransport>()>;

    TransportCache(Factory factory, EngineState& engineState, AppHealthNotifier& health, Clock& clock,
                   WarmupHooks hooks = {});
    ~TransportCache();
    TransportCache(const TransportCache&) = delete;
    TransportCache& operator=(const TransportCache&) = delete;

    // The process's one cache, installed by the App's start-up.
    static TransportCache& instance();
    static void install(std::unique_ptr<TransportCache> cache);

    // Builds the shared transport if absent; a failure to build gives none. Counts nothing.
    std::shared_ptr<StreamTransport> prime();
    // The shared transport with one more reference; a failure to build passes on.
    std::shared_ptr<StreamTransport> acquire();
    // Act only on the shared transport itself.
    QFuture<void> release(const std::shared_ptr<StreamTransport>& transport);
    QFuture<void> invalidate(const std::shared_ptr<StreamTransport>& transport);
    QFuture<void> invalidateActive() { return invalidate(shared_); }

    QFuture<void> warmupAtBoot();
    QFuture<void> warmupDaemon(const QString& target);
    QFuture<void> reconfigureForActiveModelPack(bool warmup = true);

    // The boot warm-up's single flight; a reconfiguration detaches the run in flight.
    QFuture<void> runWarmup(std::function<QFuture<void>()> body);
    void resetForReconfiguration();

    int referenceCount() const { return count_; }
    const std::shared_ptr<StreamTransport>& shared() const { return shared_; }

  private:
    friend class TransportCacheRef;
    std::shared_ptr<StreamTransport> adopt(std::shared_ptr<StreamTransport> transport);
    QFuture<void> startIfIdle(const std::shared_ptr<StreamTransport>& transport);
    QFuture<void> timedWarmup(const std::shared_ptr<StreamTransport>& transport, const QString& target);
    QFuture<void> invalidatedOnFailure(const std::shared_ptr<StreamTransport>& transport,
                                       const QFuture<void>& work);
    QFuture<void> prewarmInference(const std::shared_ptr<StreamTransport>& transport);
    void recordMetric(const QString& target, const QString& revision, qint64 elapsedMs, bool ok);
    void log(const QString& event, const nlohmann::ordered_json& fields, const QString& console);

    Factory factory_;
    EngineState* engineState_;
    AppHealthNotifier* health_;
    Clock* clock_;
    WarmupHooks hooks_;
    QObject context_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    std::shared_ptr<StreamTransport> shared_;
    int count_ = 0;
    SharedOutcome<void> reconfigurationTail_;
    std::optional<SharedOutcome<void>> warmupInFlight_;
    int generation_ = 0;
};

// Runs the steps one after the other on `context`; the first failure ends the run.
QFuture<void> runInSequence(QObject* context, std::vector<std::function<QFuture<void>()>> steps);

}  // namespace tarvello::app
