#pragma once

// The environment the engine and its sidecars choose their models from, built from the
// active model composition and sent with every engine start and denoise preview.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tarvello::app {

// The parts of a model composition the engine bridge reads. The model catalogue owns the
// active one; reading it before the catalogue is loaded fails with StateError.
struct ModelConfig {
    struct Asr {
        QString backend;
        QString folder;
        QString variant;
        bool operator==(const Asr&) const = default;
    };
    struct Phoneme {
        QString backend;
        QString precision;  // "fp16", "int8", ...
        QString coremlBundleName;
        QString calibrationKey;
        QList<int> windowsSeconds;
        // Live chunk limits of the pack (ms); a loaded catalogue always gives them.
        int chunkMinMs = 1800;
        int chunkHardCapMs = 4800;
        int chunkMaxMs = 7200;
        int overlapMs = 0;
        bool operator==(const Phoneme&) const = default;
    };
    struct Review {
        int wordClipPadMs = 0;
        int maxTakeMs = 180000;
        bool operator==(const Review&) const = default;
    };
    QString id;
    Asr asr;
    Phoneme phoneme;
    QString displayName;
    QString summary;
    QString availability;
    QStringList platforms;
    bool offlineRuntime = true;
    Review review;

    bool operator==(const ModelConfig&) const = default;
    ModelConfig copyWithAsr(Asr other) const {
        ModelConfig copy = *this;
        copy.asr = std::move(other);
        return copy;
    }

    static const ModelConfig& active();
    static void setActive(std::optional<ModelConfig> config);
};

// What the loaded distribution manifest knows of artefact ids; absent before it is loaded.
struct ModelArtifactLookup {
    std::function<std::optional<QString>(const QString& backend, const QString& folder,
                                         const QString& variant)>
        asrArtifactFor;
    std::function<std::optional<QString>(const QString& backend, const QString& precision)>
        phonemeArtifactFor;

    static const ModelArtifactLookup* loaded();
    static void setLoaded(std::optional<ModelArtifactLookup> lookup);
};

using EnvironmentEntries = QList<QPair<QString, QString>>;
using EnvironmentReader = std::function<QString(const char* name)>;

struct ModelPackRuntimeEnvironment {
    // In insertion order: pack id, ASR variant, phoneme window, phoneme folder, calibration
    // key, then the artefact ids the manifest finds.
    static EnvironmentEntries forPack(const ModelConfig& config,
                                      const ModelArtifactLookup* manifest = ModelArtifactLookup::loaded(),
                                      const EnvironmentReader& environment = {});
    // "5s" for one window of 5 seconds, "all" otherwise.
    static QString windowLabel(const QList<int>& windowsSeconds);
};

}  // namespace tarvello::app
