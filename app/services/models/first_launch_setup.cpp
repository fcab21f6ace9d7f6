#include "services/models/first_launch_setup.hpp"

#include <QElapsedTimer>
#include <QtDebug>
#include <algorithm>
#include <map>

#include "engine/client/async.hpp"
#include "engine/client/engine_errors.hpp"
#include "engine/client/transport_cache.hpp"
#include "state/app_version.hpp"
#include "state/machine_info.hpp"

namespace tarvello::app {

namespace {

const QList<RuntimeModelKind> kKinds{RuntimeModelKind::phoneme, RuntimeModelKind::asr};

qint64 nowMs() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

QString warmupKey(RuntimeModelKind kind) {
    if (kind == RuntimeModelKind::phoneme) return QStringLiteral("phoneme");
    if (kind == RuntimeModelKind::asr) return QStringLiteral("asr");
    return QStringLiteral("all");
}

std::unique_ptr<FirstLaunchSetup>& setupSlot() {
    static std::unique_ptr<FirstLaunchSetup> setup;
    return setup;
}

bool matchesActivePack(const RuntimeModelArtifact& artifact, const ModelConfig& active) {
    if (artifact.kind == RuntimeModelKind::phoneme) return artifact.variant == active.phoneme.precision;
    if (artifact.kind == RuntimeModelKind::asr) {
        if (!active.asr.folder.isEmpty()) return artifact.catalogBundleName == active.asr.folder;
        return artifact.variant == active.asr.variant;
    }
    return true;
}

RuntimeSpeechModelManager defaultCompositionManager() {
    RuntimeSpeechModelManager::Options options;
    options.activePack = ModelConfigs::compose(ModelConfigs::defaultAsrVariantForPlatform(),
                                               ModelConfigs::defaultPhonemePrecisionForPlatform());
    return RuntimeSpeechModelManager(std::move(options));
}

FirstLaunchStatus failureStatus(FirstLaunchPhase phase, std::exception_ptr error, bool modelsPresent) {
    FirstLaunchStatus s;
    s.phase = phase;
    s.error = error;
    s.modelsPresent = modelsPresent;
    return s;
}

QString optionalNumber(const std::optional<double>& v) {
    return v ? QString::number(*v) : QStringLiteral("null");
}

}  // namespace

QString firstLaunchPhaseName(FirstLaunchPhase phase) {
    switch (phase) {
        case FirstLaunchPhase::idle:
            return QStringLiteral("idle");
        case FirstLaunchPhase::downloading:
            return QStringLiteral("downloading");
        case FirstLaunchPhase::warming:
            return QStringLiteral("warming");
        case FirstLaunchPhase::ready:
            return QStringLiteral("ready");
        case FirstLaunchPhase::failed:
            return QStringLiteral("failed");
        case FirstLaunchPhase::offline:
            return QStringLiteral("offline");
    }
    return QString();
}

QString FirstLaunchStatus::toString() const {
    return QStringLiteral("FirstLaunchStatus(%1, fraction: %2, kind: %3)")
        .arg(firstLaunchPhaseName(phase), optionalNumber(fraction),
             kind ? runtimeModelKindName(*kind) : QStringLiteral("null"));
}

QString FirstLaunchStatus::errorText() const {
    return error ? errorTextOf(error) : QString();
}

BringUpFailure::BringUpFailure(std::exception_ptr error, bool modelsPresent)
    : std::runtime_error(
          QStringLiteral("_BringUpFailure(%1, modelsPresent: %2)")
              .arg(errorTextOf(error), modelsPresent ? QStringLiteral("true") : QStringLiteral("false"))
              .toStdString()),
      error_(error),
      modelsPresent_(modelsPresent) {}

QString errorTextOf(std::exception_ptr error) {
    if (!error) return QString();
    try {
        std::rethrow_exception(error);
    } catch (const EngineBridgeError& e) {
        return e.message();
    } catch (const ArtifactDownloadException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

namespace {

// What a download failure says of itself; false for every other error.
bool downloadFailureIs(std::exception_ptr error, bool (ArtifactDownloadException::*says)() const) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const ArtifactDownloadException& e) {
        return (e.*says)();
    } catch (...) {
        return false;
    }
}

}  // namespace

bool isOfflineDownloadFailure(std::exception_ptr error) {
    return downloadFailureIs(error, &ArtifactDownloadException::isNetworkFailure);
}

bool isInterruptedDownloadFailure(std::exception_ptr error) {
    return downloadFailureIs(error, &ArtifactDownloadException::isInterrupted);
}

FirstLaunchSetup::FirstLaunchSetup(Collaborators collaborators) : c_(std::move(collaborators)) {}

FirstLaunchSetup::~FirstLaunchSetup() = default;

FirstLaunchSetup& FirstLaunchSetup::instance() {
    if (!setupSlot()) setupSlot() = std::make_unique<FirstLaunchSetup>(defaultCollaborators(nullptr));
    return *setupSlot();
}

void FirstLaunchSetup::setInstance(std::unique_ptr<FirstLaunchSetup> setup) {
    setupSlot() = std::move(setup);
}

std::function<QFuture<void>(const QString&, const QString&)>& FirstLaunchSetup::persistComposition() {
    static std::function<QFuture<void>(const QString&, const QString&)> hook;
    return hook;
}

QSet<RuntimeModelKind>& FirstLaunchSetup::readyKinds() {
    static QSet<RuntimeModelKind> kinds;
    return kinds;
}

bool FirstLaunchSetup::defaultCompositionIsActive() {
    const ModelConfig& active = ModelConfig::active();
    return active.phoneme.precision == ModelConfigs::defaultPhonemePrecisionForPlatform() &&
           ModelConfigs::asrVariantForConfig(active) == ModelConfigs::defaultAsrVariantForPlatform();
}

bool FirstLaunchSetup::hasAllModelsWith(RuntimeSpeechModelDownloadController& controller) {
    RuntimeSpeechModelManager& manager = controller.manager();
    QList<RuntimeModelArtifact> active;
    for (RuntimeModelKind kind : kKinds) {
        auto a = manager.defaultArtifact(kind);
        if (!a) return false;
        active.append(*a);
    }
    const ModelConfig& config = ModelConfig::active();
    bool all = true;
    QSet<RuntimeModelKind> fresh;
    for (const auto& a : active) {
        if (manager.isReady(a) && matchesActivePack(a, config)) {
            fresh.insert(a.kind);
        } else {
            all = false;
        }
    }
    readyKinds() = fresh;
    return all;
}

QList<RuntimeModelArtifact> FirstLaunchSetup::defaultCompositionArtifacts() {
    const RuntimeSpeechModelManager manager = defaultCompositionManager();
    QList<RuntimeModelArtifact> out;
    for (RuntimeModelKind kind : kKinds)
        if (auto a = manager.defaultArtifact(kind)) out.append(*a);
    return out;
}

QFuture<void> FirstLaunchSetup::downloadOneWith(RuntimeSpeechModelDownloadController& controller,
                                                RuntimeModelKind kind) {
    try {
        const auto artifact = defaultCompositionManager().defaultArtifact(kind);
        if (!artifact || controller.manager().isReady(*artifact)) return doneFuture();
        return controller.download(*artifact);
    } catch (...) {
        return failedFuture<void>(std::current_exception());
    }
}

FirstLaunchStatus FirstLaunchSetup::sampleProgressWith(RuntimeSpeechModelDownloadController& controller) {
    FirstLaunchStatus s;
    s.phase = FirstLaunchPhase::downloading;
    const auto artifacts = defaultCompositionArtifacts();
    // The declared total, or the sum of the files' sizes when the manifest gives only those.
    for (const auto& a : artifacts) s.bytesTotal += a.sizeBytes();
    for (const auto& a : artifacts) {
        const auto snapshot = controller.snapshotFor(a.id);
        if (snapshot && snapshot->progress) s.bytesReceived += snapshot->progress->receivedBytes;
        if (snapshot && snapshot->status == RuntimeModelDownloadStatus::downloading) s.kind = a.kind;
        ModelDownloadProgress row;
        row.kind = a.kind;
        // Without a known total there is no fraction, only the bytes that arrived.
        if (snapshot && (!snapshot->progress || snapshot->progress->totalBytes >= 1))
            row.fraction = snapshot->fraction();
        if (snapshot && snapshot->progress) row.receivedBytes = snapshot->progress->receivedBytes;
        row.downloaded = (snapshot && snapshot->status == RuntimeModelDownloadStatus::completed) ||
                         readyKinds().contains(a.kind);
        row.failed = snapshot && snapshot->status == RuntimeModelDownloadStatus::failed;
        row.totalBytes = a.sizeBytes();
        s.models.append(row);
    }
    if (s.bytesTotal >= 1)
        s.fraction =
            std::clamp(static_cast<double>(s.bytesReceived) / static_cast<double>(s.bytesTotal), 0.0, 1.0);
    return s;
}

QFuture<QStringList> FirstLaunchSetup::discardDamagedModelsWith(
    RuntimeSpeechModelDownloadController& controller) {
    RuntimeSpeechModelManager& manager = controller.manager();
    QList<QFuture<QStringList>> checks;
    for (RuntimeModelKind kind : kKinds)
        if (auto a = manager.defaultArtifact(kind)) checks.append(manager.discardDamaged(*a));
    Completer<QStringList> done;
    auto left = std::make_shared<qsizetype>(checks.size());
    auto files = std::make_shared<QStringList>();
    if (checks.isEmpty()) done.complete(QStringList());
    for (qsizetype i = 0; i < checks.size(); ++i) {
        const QString id = manager.defaultArtifact(kKinds[i])->id;
        whenDone<QStringList>(checks[i], processContext(), [done, left, files, id](QFuture<QStringList> f) {
            if (!failureOf(f))
                for (const QString& path : f.result()) files->append(id + QLatin1Char('/') + path);
            if (--*left == 0) done.complete(*files);
        });
    }
    return done.future();
}

FirstLaunchSetup::Collaborators FirstLaunchSetup::defaultCollaborators(SetupHistory* history) {
    Collaborators c;
    c.controller = []() -> RuntimeSpeechModelDownloadController& {
        return RuntimeSpeechModelDownloadController::instance();
    };
    c.hasAllModels = [] { return hasAllModelsWith(RuntimeSpeechModelDownloadController::instance()); };
    c.warmupAtBoot = [] { return TransportCache::instance().warmupAtBoot(); };
    c.discardDamagedModels = [] {
        return discardDamagedModelsWith(RuntimeSpeechModelDownloadController::instance());
    };
    c.sampleProgress = [] { return sampleProgressWith(RuntimeSpeechModelDownloadController::instance()); };
    c.downloadOne = [](RuntimeModelKind kind) {
        return downloadOneWith(RuntimeSpeechModelDownloadController::instance(), kind);
    };
    c.warmupDaemon = [](const QString& target) { return TransportCache::instance().warmupDaemon(target); };
    c.activeIsDefault = [] { return defaultCompositionIsActive(); };
    c.resetSelectionToDefault = [] {
        const QString precision = ModelConfigs::defaultPhonemePrecisionForPlatform();
        const QString variant = ModelConfigs::defaultAsrVariantForPlatform();
        ModelConfigs::activateComposition(variant, precision);
        QFuture<void> persisted = doneFuture();
        if (persistComposition()) {
            try {
                persisted = persistComposition()(precision, variant);
            } catch (...) {
            }
        }
        Completer<void> done;
        whenDone<void>(persisted, processContext(), [done](QFuture<void>) {
            // A failure of the hook never fails the set-up.
            whenDone<void>(TransportCache::instance().reconfigureForActiveModelPack(false), processContext(),
                           [done](QFuture<void> reconfigured) {
                               if (auto e = failureOf(reconfigured)) {
                                   done.fail(e);
                               } else {
                                   done.complete();
                               }
                           });
        });
        return done.future();
    };
    c.warmupStages = &EngineState::instance().engineWarmupModelStages;
    if (history != nullptr) {
        c.loadHistory = [history] { history->load(); };
        c.markHistoryCompleted = [history] { history->markCompleted(); };
    }
    c.log = [](const QString& event, const CaptureLogData& data) { CaptureLog::instance().log(event, data); };
    return c;
}

void FirstLaunchSetup::log(const QString& event, const CaptureLogData& data) {
    if (!c_.log) return;
    try {
        c_.log(event, data);
    } catch (...) {
        // Logging never fails the set-up.
    }
}

QFuture<void> FirstLaunchSetup::start() {
    if (running_) return running_->future();
    if (status.value().phase == FirstLaunchPhase::ready) return doneFuture();
    if (c_.loadHistory) c_.loadHistory();
    SharedOutcome<void> outcome;
    running_ = outcome;
    std::weak_ptr<bool> alive = alive_;
    whenDone<void>(run(), processContext(), [this, alive, outcome](QFuture<void>) {
        if (!alive.expired()) running_.reset();
        outcome.complete();
    });
    return outcome.future();
}

QFuture<void> FirstLaunchSetup::retry() {
    if (running_) return running_->future();
    status.set(FirstLaunchStatus::idle());
    return start();
}

void FirstLaunchSetup::emitFailure(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const BringUpFailure& failure) {
        // The screen says why in the learner's words; what failed, as it said it, is kept here.
        log(QStringLiteral("first_launch.failed"), {{QStringLiteral("error"), errorTextOf(failure.error())}});
        const bool offline = c_.isOffline && c_.isOffline(failure.error());
        status.set(failureStatus(offline ? FirstLaunchPhase::offline : FirstLaunchPhase::failed,
                                 failure.error(), failure.modelsPresent()));
        return;
    } catch (...) {
    }
    qWarning().noquote() << QStringLiteral("first_launch._run unexpected error: ") + errorTextOf(error) +
                                QStringLiteral("\n(no stack trace)");
    log(QStringLiteral("first_launch.failed"), {{QStringLiteral("error"), errorTextOf(error)}});
    const bool offline = c_.isOffline && c_.isOffline(error);
    status.set(failureStatus(offline ? FirstLaunchPhase::offline : FirstLaunchPhase::failed, error, false));
}

QFuture<void> FirstLaunchSetup::run() {
    // The report times the whole set-up: from the first run, through every failed one the
    // learner retried, to the ready one.
    if (!setupStartedMs_) setupStartedMs_ = nowMs();
    const qint64 started = *setupStartedMs_;
    Completer<void> done;
    std::weak_ptr<bool> alive = alive_;
    const auto finish = [this, alive, done](QFuture<void> outcome) {
        if (alive.expired()) return done.complete();
        if (auto e = failureOf(outcome)) emitFailure(e);
        done.complete();
    };
    try {
        const bool present = c_.hasAllModels();
        whenDone<void>(present ? warmPresentComposition(started) : bringUpMissing(started), processContext(),
                       finish);
    } catch (...) {
        finish(failedFuture<void>(std::current_exception()));
    }
    return done.future();
}

QFuture<void> FirstLaunchSetup::bringUpMissing(qint64 startedMs) {
    QFuture<void> reset = doneFuture();
    if (!c_.activeIsDefault()) {
        log(QStringLiteral("first_launch.selection_reset_to_default"));
        reset = c_.resetSelectionToDefault();
    }
    Completer<void> done;
    std::weak_ptr<bool> alive = alive_;
    whenDone<void>(reset, processContext(), [this, alive, startedMs, done](QFuture<void> r) {
        if (auto e = failureOf(r)) return done.fail(e);
        if (alive.expired()) return done.complete();
        whenDone<void>(runOverlappedPipeline(startedMs), processContext(), [done](QFuture<void> brought) {
            if (auto e = failureOf(brought)) return done.fail(e);
            done.complete();
        });
    });
    return done.future();
}

QFuture<void> FirstLaunchSetup::warmPresentComposition(qint64 startedMs) {
    const qint64 warmStarted = nowMs();
    const auto publishRows = [this](const QMap<QString, WarmupModelStage>& stages) {
        FirstLaunchStatus s;
        s.phase = FirstLaunchPhase::warming;
        s.modelsPresent = true;
        for (RuntimeModelKind kind : kKinds) {
            ModelDownloadProgress row;
            row.kind = kind;
            row.downloaded = true;
            row.starting = true;
            if (const auto it = stages.constFind(warmupKey(kind)); it != stages.constEnd()) row.stage = *it;
            row.ready = row.stage == WarmupModelStage::ready;
            s.models.append(row);
        }
        status.set(s);
    };
    auto listening = std::make_shared<Subscription>();
    if (c_.warmupStages != nullptr) {
        *listening = c_.warmupStages->listen(publishRows);
        publishRows(c_.warmupStages->value());
    } else {
        publishRows({});
    }
    Completer<void> done;
    std::weak_ptr<bool> alive = alive_;
    whenDone<void>(c_.warmupAtBoot(), processContext(),
                   [this, alive, listening, done, startedMs, warmStarted](QFuture<void> warmed) {
                       *listening = Subscription();
                       if (auto e = failureOf(warmed)) {
                           if (alive.expired()) return done.fail(BringUpFailure(e, true));
                           return afterWarmFailure(e, startedMs, done);
                       }
                       if (alive.expired()) return done.complete();
                       status.set(FirstLaunchStatus::readyStatus());
                       if (c_.markHistoryCompleted) c_.markHistoryCompleted();
                       reportReady(std::nullopt, false, nowMs() - startedMs, nowMs() - warmStarted);
                       done.complete();
                   });
    return done.future();
}

void FirstLaunchSetup::afterWarmFailure(std::exception_ptr error, qint64 startedMs, Completer<void> done) {
    // Sizes alone found the models present; a file of the right size with the wrong bytes is
    // fetched again as a missing one is, never reported as a broken installation.
    QFuture<QStringList> discarded =
        c_.discardDamagedModels ? c_.discardDamagedModels() : QtFuture::makeReadyFuture(QStringList());
    std::weak_ptr<bool> alive = alive_;
    whenDone<QStringList>(
        discarded, processContext(), [this, alive, error, startedMs, done](QFuture<QStringList> found) {
            const QStringList files = failureOf(found) ? QStringList() : found.result();
            if (alive.expired() || files.isEmpty()) return done.fail(BringUpFailure(error, true));
            log(QStringLiteral("first_launch.model_damaged"),
                {{QStringLiteral("files"), files}, {QStringLiteral("warmup_error"), errorTextOf(error)}});
            (void)c_.hasAllModels();  // the kinds found ready, without the discarded
            whenDone<void>(bringUpMissing(startedMs), processContext(), [done](QFuture<void> brought) {
                if (auto e = failureOf(brought)) return done.fail(e);
                done.complete();
            });
        });
}

struct FirstLaunchSetup::Pipeline {
    std::map<RuntimeModelKind, ModelDownloadProgress> rows;
    QSet<RuntimeModelKind> downloadFinished;
    QSet<RuntimeModelKind> downloadedKinds;
    std::exception_ptr firstError;
    int pending = 0;
    Subscription controllerChanges;
    Subscription stageChanges;
    qint64 downloadStarted = 0;
};

QFuture<void> FirstLaunchSetup::runOverlappedPipeline(qint64 startedMs) {
    auto p = std::make_shared<Pipeline>();
    for (RuntimeModelKind kind : kKinds) {
        ModelDownloadProgress row;
        row.kind = kind;
        p->rows.insert_or_assign(kind, row);
    }
    std::weak_ptr<bool> alive = alive_;
    std::weak_ptr<Pipeline> weakP = p;
    const auto publish = [this, alive, weakP] {
        auto p = weakP.lock();
        if (alive.expired() || !p) return;
        bool all = true;
        FirstLaunchStatus s;
        for (RuntimeModelKind kind : kKinds) {
            s.models.append(p->rows.at(kind));
            if (!p->downloadFinished.contains(kind) || !p->rows.at(kind).downloaded) all = false;
        }
        s.phase = all ? FirstLaunchPhase::warming : FirstLaunchPhase::downloading;
        s.modelsPresent = all;
        status.set(s);
    };

    p->controllerChanges = c_.controller().listen([this, weakP, publish] {
        auto p = weakP.lock();
        if (!p || !c_.sampleProgress) return;
        const FirstLaunchStatus sample = c_.sampleProgress();
        bool changed = false;
        for (const auto& row : sample.models) {
            if (p->downloadFinished.contains(row.kind) || !p->rows.contains(row.kind)) continue;
            if (p->rows.at(row.kind) != row) {
                p->rows.insert_or_assign(row.kind, row);
                changed = true;
            }
        }
        if (changed) publish();
    });
    if (c_.warmupStages != nullptr) {
        p->stageChanges =
            c_.warmupStages->listen([weakP, publish](const QMap<QString, WarmupModelStage>& stages) {
                auto p = weakP.lock();
                if (!p) return;
                bool changed = false;
                for (RuntimeModelKind kind : kKinds) {
                    ModelDownloadProgress row = p->rows.at(kind);
                    const auto found = stages.constFind(warmupKey(kind));
                    if (!row.downloaded || row.ready || found == stages.constEnd()) continue;
                    const WarmupModelStage stage = *found;
                    if (row.stage == stage) continue;
                    row.ready = stage == WarmupModelStage::ready;
                    row.warming = !row.ready;
                    row.starting = false;
                    row.failed = false;
                    row.stage = stage;
                    p->rows.insert_or_assign(kind, row);
                    changed = true;
                }
                if (changed) publish();
            });
    }
    publish();
    if (!downloadStartedMs_) downloadStartedMs_ = nowMs();
    p->downloadStarted = *downloadStartedMs_;

    Completer<void> done;
    const auto bothEnded = [this, alive, p, done, publish, startedMs] {
        if (alive.expired()) return done.complete();
        if (p->firstError) {
            p->controllerChanges = Subscription();
            p->stageChanges = Subscription();
            const bool present = p->downloadFinished.size() == kKinds.size();
            return done.fail(BringUpFailure(p->firstError, present));
        }
        p->controllerChanges = Subscription();
        const qint64 downloadMs = nowMs() - p->downloadStarted;
        for (RuntimeModelKind kind : kKinds) {
            ModelDownloadProgress row;
            row.kind = kind;
            row.downloaded = true;
            row.ready = true;
            row.stage = WarmupModelStage::ready;
            row.totalBytes = p->rows.at(kind).totalBytes;
            p->rows.insert_or_assign(kind, row);
        }
        publish();
        const qint64 warmStarted = nowMs();
        whenDone<void>(c_.warmupAtBoot(), processContext(),
                       [this, alive, p, done, startedMs, warmStarted, downloadMs](QFuture<void> warmed) {
                           p->stageChanges = Subscription();
                           if (auto e = failureOf(warmed)) return done.fail(BringUpFailure(e, true));
                           if (alive.expired()) return done.complete();
                           status.set(FirstLaunchStatus::readyStatus());
                           if (c_.markHistoryCompleted) c_.markHistoryCompleted();
                           reportReady(downloadMs, true, nowMs() - startedMs, nowMs() - warmStarted);
                           done.complete();
                       });
    };

    p->pending = static_cast<int>(kKinds.size());
    for (RuntimeModelKind kind : kKinds) {
        const auto stepEnded = [p, bothEnded](std::exception_ptr error) {
            if (error && !p->firstError) p->firstError = error;
            if (--p->pending == 0) bothEnded();
        };
        QFuture<void> download;
        try {
            download = c_.downloadOne(kind);
        } catch (...) {
            download = failedFuture<void>(std::current_exception());
        }
        whenDone<void>(
            download, processContext(), [this, alive, p, kind, publish, stepEnded](QFuture<void> d) {
                if (auto e = failureOf(d)) return stepEnded(e);
                if (alive.expired()) return stepEnded(nullptr);
                p->downloadFinished.insert(kind);
                p->downloadedKinds.insert(kind);
                ModelDownloadProgress row = p->rows.at(kind);
                row.downloaded = true;
                row.warming = true;
                row.ready = false;
                row.starting = false;
                row.failed = false;
                row.fraction.reset();
                p->rows.insert_or_assign(kind, row);
                publish();
                QFuture<void> warm;
                try {
                    warm = c_.warmupDaemon(warmupKey(kind));
                } catch (...) {
                    warm = failedFuture<void>(std::current_exception());
                }
                whenDone<void>(warm, processContext(), [p, kind, publish, stepEnded](QFuture<void> w) {
                    if (auto e = failureOf(w)) return stepEnded(e);
                    ModelDownloadProgress row = p->rows.at(kind);
                    row.downloaded = true;
                    row.ready = true;
                    row.warming = false;
                    row.stage = WarmupModelStage::ready;
                    p->rows.insert_or_assign(kind, row);
                    publish();
                    stepEnded(nullptr);
                });
            });
    }
    return done.future();
}

void FirstLaunchSetup::reportReady(std::optional<qint64> downloadMs, bool fresh, qint64 totalMs,
                                   qint64 warmupMs) {
    setupStartedMs_.reset();
    downloadStartedMs_.reset();
    try {
        CaptureLogData data{{QStringLiteral("total_ms"), totalMs},
                            {QStringLiteral("download_ms"), downloadMs ? QVariant(*downloadMs) : QVariant()},
                            {QStringLiteral("warmup_ms"), warmupMs},
                            {QStringLiteral("fresh_download"), fresh},
                            {QStringLiteral("app"), AppVersion::current().crashReportRelease()}};
        const auto machine = machineInfoMap();
        for (auto it = machine.begin(); it != machine.end(); ++it) {
            const auto& v = it.value();
            data.append({QString::fromStdString(it.key()),
                         v.is_string() ? QVariant(QString::fromStdString(v.get<std::string>()))
                                       : QVariant(QString::fromStdString(v.dump()))});
        }
        log(QStringLiteral("first_launch.report"), data);
    } catch (...) {
    }
}

}  // namespace tarvello::app
