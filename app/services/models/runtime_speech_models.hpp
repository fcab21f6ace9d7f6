#pragma once

// Which downloadable artefact serves each model kind of a composition, where it lives,
// whether it is ready, and the one process-wide place where downloads run: at most one
// job per artefact, with a snapshot of each job's status and progress for the views.

#include <QFuture>
#include <QHash>
#include <QList>
#include <memory>
#include <optional>

#include "engine/client/async.hpp"
#include "services/models/artifact_download.hpp"
#include "services/models/model_source.hpp"
#include "services/models/tts_model_catalog.hpp"
#include "util/core/notifier.hpp"

namespace tarvello::app {

enum class EnhancedVoiceCapability { supported, deviceUnsupported };

class EnhancedVoiceDeviceUnsupportedException : public std::runtime_error {
  public:
    EnhancedVoiceDeviceUnsupportedException() : std::runtime_error("device_unsupported") {}
};

struct EffectiveReadingVoiceRoute {
    QString ttsModelId;  // "supertonic", "piper", "kokoro" or "automatic"
    static EffectiveReadingVoiceRoute system() { return {QStringLiteral("automatic")}; }
    bool operator==(const EffectiveReadingVoiceRoute&) const = default;
};

class RuntimeSpeechModelManager {
  public:
    struct Options {
        std::optional<ModelConfig> activePack;  // none: the composition active at each question
        std::shared_ptr<ModelSource> source;    // none: the platform's
        HttpArtifactDownloadClient http;
    };
    // StateError when no distribution manifest is loaded.
    RuntimeSpeechModelManager();
    explicit RuntimeSpeechModelManager(Options options);

    QList<RuntimeModelArtifact> artifacts(RuntimeModelKind kind) const;
    std::optional<RuntimeModelArtifact> exactArtifact(RuntimeModelKind kind) const;
    std::optional<RuntimeModelArtifact> defaultArtifact(RuntimeModelKind kind) const;
    QString artifactDir(const RuntimeModelArtifact& artifact) const;
    bool isReady(const RuntimeModelArtifact& artifact) const;
    QFuture<bool> verify(const RuntimeModelArtifact& artifact) const;
    // Off the UI thread: deletes the installed files whose digest does not match (see
    // ArtifactModelDownloadService::discardDamagedNow) and answers their paths.
    QFuture<QStringList> discardDamaged(const RuntimeModelArtifact& artifact) const;
    bool canDownload(const RuntimeModelArtifact& artifact) const;
    bool runtimeDownloadsSupported() const;
    EnhancedVoiceCapability enhancedVoiceCapability() const { return EnhancedVoiceCapability::supported; }
    QFuture<void> download(const RuntimeModelArtifact& artifact, ArtifactDownloadCancelToken cancel = {},
                           ArtifactProgressCallback onProgress = {});
    QFuture<void> remove(const RuntimeModelArtifact& artifact);

    std::optional<RuntimeModelArtifact> ttsArtifactForModelId(const QString& modelId,
                                                              const QString& locale) const;
    std::optional<RuntimeModelArtifact> ttsArtifactForProfile(const TtsVoiceProfile& profile) const;
    EffectiveReadingVoiceRoute resolveReadingVoice(const ReadingVoiceProfileRoute& route) const;

    const ModelSource& source() const { return *source_; }
    const ModelDistributionConfig& distribution() const { return distribution_; }

  private:
    ModelConfig pack() const;

    ModelDistributionConfig distribution_;
    std::optional<ModelConfig> activePack_;
    std::shared_ptr<ModelSource> source_;
    std::shared_ptr<ArtifactModelDownloadService> service_;
};

enum class RuntimeModelDownloadStatus { downloading, completed, failed, cancelled };

struct RuntimeModelDownloadSnapshot {
    QString artifactId;
    RuntimeModelDownloadStatus status = RuntimeModelDownloadStatus::downloading;
    std::optional<ArtifactDownloadProgress> progress;

    double fraction() const;
    bool operator==(const RuntimeModelDownloadSnapshot&) const = default;
};

class RuntimeSpeechModelDownloadController {
  public:
    explicit RuntimeSpeechModelDownloadController(std::shared_ptr<RuntimeSpeechModelManager> manager);
    RuntimeSpeechModelDownloadController(const RuntimeSpeechModelDownloadController&) = delete;
    RuntimeSpeechModelDownloadController& operator=(const RuntimeSpeechModelDownloadController&) = delete;

    // Created on first use with the platform's source (the manifest must be loaded then).
    static RuntimeSpeechModelDownloadController& instance();
    static void setInstance(std::unique_ptr<RuntimeSpeechModelDownloadController> controller);

    RuntimeSpeechModelManager& manager() const { return *manager_; }

    // A second call while a job runs shares that job.
    QFuture<void> download(const RuntimeModelArtifact& artifact);
    bool cancel(const QString& artifactId);
    QFuture<void> cancelAndWait(const QString& artifactId);
    void clear(const QString& artifactId);
    std::optional<RuntimeModelDownloadSnapshot> snapshotFor(const QString& artifactId) const;
    QList<RuntimeModelDownloadSnapshot> snapshots() const { return snapshots_; }
    bool isRunning(const QString& artifactId) const { return jobs_.contains(artifactId); }

    // Change notifications: every snapshot change and job end.
    [[nodiscard]] Subscription listen(std::function<void()> listener);
    Notifier<int> completedDownloads{0};

  private:
    struct Job {
        ArtifactDownloadCancelToken token;
        std::shared_ptr<SharedOutcome<void>> outcome;
    };
    void store(RuntimeModelDownloadSnapshot snapshot);

    std::shared_ptr<RuntimeSpeechModelManager> manager_;
    QHash<QString, Job> jobs_;
    QList<RuntimeModelDownloadSnapshot> snapshots_;
    Notifier<int> changes_{0};
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarvello::app
