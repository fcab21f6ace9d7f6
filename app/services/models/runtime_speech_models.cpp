#include "services/models/runtime_speech_models.hpp"

#include <algorithm>

#include "engine/client/engine_errors.hpp"
#include "util/core/then_on.hpp"

namespace tarvello::app {

namespace {

std::unique_ptr<RuntimeSpeechModelDownloadController>& controllerSlot() {
    static std::unique_ptr<RuntimeSpeechModelDownloadController> controller;
    return controller;
}

}  // namespace

RuntimeSpeechModelManager::RuntimeSpeechModelManager() : RuntimeSpeechModelManager(Options{}) {}

RuntimeSpeechModelManager::RuntimeSpeechModelManager(Options options)
    : distribution_(ModelDistributionConfig::loaded()),
      activePack_(std::move(options.activePack)),
      source_(options.source ? std::move(options.source) : ModelSource::forPlatform()),
      service_(std::make_shared<ArtifactModelDownloadService>(std::move(options.http))) {}

ModelConfig RuntimeSpeechModelManager::pack() const {
    return activePack_ ? *activePack_ : ModelConfig::active();
}

QList<RuntimeModelArtifact> RuntimeSpeechModelManager::artifacts(RuntimeModelKind kind) const {
    return distribution_.forKindPlatform(kind);
}

std::optional<RuntimeModelArtifact> RuntimeSpeechModelManager::exactArtifact(RuntimeModelKind kind) const {
    const auto list = artifacts(kind);
    if (list.isEmpty()) return std::nullopt;
    if (kind == RuntimeModelKind::phoneme) {
        const ModelConfig p = pack();
        if (auto a = distribution_.phonemeArtifactFor(p.phoneme.backend, p.phoneme.precision)) return a;
        for (const auto& a : list)
            if (a.variant == p.phoneme.precision) return a;
        return std::nullopt;
    }
    if (kind == RuntimeModelKind::asr) {
        const ModelConfig p = pack();
        return distribution_.asrArtifactFor(p.asr.backend, p.asr.folder, p.asr.variant);
    }
    return std::nullopt;
}

std::optional<RuntimeModelArtifact> RuntimeSpeechModelManager::defaultArtifact(RuntimeModelKind kind) const {
    const auto list = artifacts(kind);
    if (list.isEmpty()) return std::nullopt;
    if (auto exact = exactArtifact(kind)) return exact;
    if (kind == RuntimeModelKind::phoneme) {
        const QString bundle = pack().phoneme.coremlBundleName;
        for (const auto& a : list)
            if (a.catalogBundleName == bundle) return a;
    }
    return list.front();
}

QString RuntimeSpeechModelManager::artifactDir(const RuntimeModelArtifact& artifact) const {
    return source_->artifactDir(artifact);
}

bool RuntimeSpeechModelManager::isReady(const RuntimeModelArtifact& artifact) const {
    return ArtifactModelDownloadService::isReady(artifact, artifactDir(artifact));
}

QFuture<bool> RuntimeSpeechModelManager::verify(const RuntimeModelArtifact& artifact) const {
    return service_->verify(artifact, artifactDir(artifact));
}

QFuture<QStringList> RuntimeSpeechModelManager::discardDamaged(const RuntimeModelArtifact& artifact) const {
    return runOffUiThread([artifact, dir = artifactDir(artifact)] {
        return ArtifactModelDownloadService::discardDamagedNow(artifact, dir);
    });
}

bool RuntimeSpeechModelManager::canDownload(const RuntimeModelArtifact& artifact) const {
    return source_->canDownload(artifact);
}

bool RuntimeSpeechModelManager::runtimeDownloadsSupported() const {
    return source_->runtimeDownloadsSupported();
}

QFuture<void> RuntimeSpeechModelManager::download(const RuntimeModelArtifact& artifact,
                                                  ArtifactDownloadCancelToken cancel,
                                                  ArtifactProgressCallback onProgress) {
    try {
        if (artifact.kind == RuntimeModelKind::tts &&
            enhancedVoiceCapability() == EnhancedVoiceCapability::deviceUnsupported)
            throw EnhancedVoiceDeviceUnsupportedException();
        if (!canDownload(artifact))
            throw StateError(
                QStringLiteral("Artifact %1 cannot be downloaded at run time.").arg(artifact.id));
        return service_->download(artifact, artifactDir(artifact), std::move(cancel), std::move(onProgress));
    } catch (...) {
        return failedFuture<void>(std::current_exception());
    }
}

QFuture<void> RuntimeSpeechModelManager::remove(const RuntimeModelArtifact& artifact) {
    try {
        return service_->remove(artifactDir(artifact));
    } catch (...) {
        return failedFuture<void>(std::current_exception());
    }
}

std::optional<RuntimeModelArtifact> RuntimeSpeechModelManager::ttsArtifactForModelId(
    const QString& modelId, const QString& locale) const {
    std::optional<QString> id;
    if (modelId.trimmed() == QLatin1String("piper") && !locale.trimmed().isEmpty()) {
        id = TtsModelCatalog::piperArtifactIdForLocale(locale.trimmed());
    } else {
        id = TtsModelCatalog::byId(modelId).artifactId;
    }
    if (!id) return std::nullopt;
    auto artifact = distribution_.byId(*id);
    if (!artifact || !artifact->supportsPlatform()) return std::nullopt;
    return artifact;
}

std::optional<RuntimeModelArtifact> RuntimeSpeechModelManager::ttsArtifactForProfile(
    const TtsVoiceProfile& profile) const {
    if (!profile.artifactId || profile.isSystem()) return std::nullopt;
    auto artifact = distribution_.byId(*profile.artifactId);
    if (!artifact || !artifact->supportsPlatform()) return std::nullopt;
    return artifact;
}

EffectiveReadingVoiceRoute RuntimeSpeechModelManager::resolveReadingVoice(
    const ReadingVoiceProfileRoute& route) const {
    if (route.isSystem() || enhancedVoiceCapability() == EnhancedVoiceCapability::deviceUnsupported)
        return EffectiveReadingVoiceRoute::system();
    const auto artifact = ttsArtifactForProfile(route.profile);
    if (!artifact || !isReady(*artifact)) return EffectiveReadingVoiceRoute::system();
    const QString model = route.profile.backend;
    if (model == QLatin1String("supertonic") || model == QLatin1String("piper") ||
        model == QLatin1String("kokoro"))
        return {model};
    return EffectiveReadingVoiceRoute::system();
}

double RuntimeModelDownloadSnapshot::fraction() const {
    if (!progress || progress->totalBytes < 1) return 0.0;
    return std::clamp(
        static_cast<double>(progress->receivedBytes) / static_cast<double>(progress->totalBytes), 0.0, 1.0);
}

RuntimeSpeechModelDownloadController::RuntimeSpeechModelDownloadController(
    std::shared_ptr<RuntimeSpeechModelManager> manager)
    : manager_(std::move(manager)) {}

RuntimeSpeechModelDownloadController& RuntimeSpeechModelDownloadController::instance() {
    if (!controllerSlot())
        controllerSlot() = std::make_unique<RuntimeSpeechModelDownloadController>(
            std::make_shared<RuntimeSpeechModelManager>());
    return *controllerSlot();
}

void RuntimeSpeechModelDownloadController::setInstance(
    std::unique_ptr<RuntimeSpeechModelDownloadController> c) {
    controllerSlot() = std::move(c);
}

Subscription RuntimeSpeechModelDownloadController::listen(std::function<void()> listener) {
    return changes_.listen([listener = std::move(listener)](const int&) { listener(); });
}

void RuntimeSpeechModelDownloadController::store(RuntimeModelDownloadSnapshot snapshot) {
    const auto it = std::find_if(snapshots_.begin(), snapshots_.end(),
                                 [&](const auto& s) { return s.artifactId == snapshot.artifactId; });
    if (it == snapshots_.end()) {
        snapshots_.append(std::move(snapshot));
    } else {
        *it = std::move(snapshot);
    }
    changes_.notify();
}

QFuture<void> RuntimeSpeechModelDownloadController::download(const RuntimeModelArtifact& artifact) {
    const QString id = artifact.id;
    if (const auto it = jobs_.constFind(id); it != jobs_.constEnd()) return it->outcome->future();
    Job job{ArtifactDownloadCancelToken(), std::make_shared<SharedOutcome<void>>()};
    jobs_.insert(id, job);
    store({id, RuntimeModelDownloadStatus::downloading, ArtifactDownloadProgress{0, artifact.sizeBytes()}});

    auto last = std::make_shared<std::optional<ArtifactDownloadProgress>>(
        ArtifactDownloadProgress{0, artifact.sizeBytes()});
    std::weak_ptr<bool> alive = alive_;
    const QFuture<void> work =
        manager_->download(artifact, job.token, [this, alive, id, last](const auto& p) {
            if (alive.expired()) return;
            *last = p;
            store({id, RuntimeModelDownloadStatus::downloading, p});
        });
    whenDone<void>(work, processContext(),
                   [this, alive, id, last, outcome = job.outcome](QFuture<void> done) {
                       const std::exception_ptr error = failureOf(done);
                       if (!alive.expired()) {
                           jobs_.remove(id);
                           if (!error) {
                               store({id, RuntimeModelDownloadStatus::completed, *last});
                               completedDownloads.set(completedDownloads.value() + 1);
                           } else {
                               bool cancelled = false;
                               try {
                                   std::rethrow_exception(error);
                               } catch (const ArtifactDownloadCancelledException&) {
                                   cancelled = true;
                               } catch (...) {
                               }
                               store({id,
                                      cancelled ? RuntimeModelDownloadStatus::cancelled
                                                : RuntimeModelDownloadStatus::failed,
                                      *last});
                           }
                       }
                       if (error) {
                           outcome->fail(error);
                       } else {
                           outcome->complete();
                       }
                   });
    return job.outcome->future();
}

bool RuntimeSpeechModelDownloadController::cancel(const QString& artifactId) {
    const auto it = jobs_.constFind(artifactId);
    if (it == jobs_.constEnd()) return false;
    it->token.cancel();
    return true;
}

QFuture<void> RuntimeSpeechModelDownloadController::cancelAndWait(const QString& artifactId) {
    const auto it = jobs_.constFind(artifactId);
    if (it == jobs_.constEnd()) return doneFuture();
    it->token.cancel();
    Completer<void> ended;
    whenDone<void>(it->outcome->future(), processContext(), [ended](QFuture<void>) { ended.complete(); });
    return ended.future();
}

void RuntimeSpeechModelDownloadController::clear(const QString& artifactId) {
    snapshots_.removeIf([&](const auto& s) { return s.artifactId == artifactId; });
    changes_.notify();
}

std::optional<RuntimeModelDownloadSnapshot> RuntimeSpeechModelDownloadController::snapshotFor(
    const QString& artifactId) const {
    for (const auto& s : snapshots_)
        if (s.artifactId == artifactId) return s;
    return std::nullopt;
}

}  // namespace tarvello::app
