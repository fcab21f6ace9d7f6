/*
 * Holds the active model composition and the loaded artefact lookup in two process-wide slots, and
 * turns them into the ordered key and value list an engine start carries. Both slots are empty
 * until set, and reading them then differs: the composition throws, the lookup gives null. The
 * slots take no lock and what they hand out points into them, so setting one must not overlap with
 * use of an earlier result.
 */
#include "engine/client/model_pack_environment.hpp"

#include <QFileInfo>
#include <QtGlobal>

#include "engine/client/engine_errors.hpp"

namespace tarvello::app {

namespace {

std::optional<ModelConfig>& activeSlot() {
    static std::optional<ModelConfig> config;
    return config;
}

std::optional<ModelArtifactLookup>& manifestSlot() {
    static std::optional<ModelArtifactLookup> lookup;
    return lookup;
}

bool isFolder(const QString& path) {
    return QFileInfo(path).isDir();
}

}  // namespace

// The reference is to the slot itself: a later setActive overwrites or ends the object behind it,
// so copy what must outlast that.
const ModelConfig& ModelConfig::active() {
    if (!activeSlot())
        throw StateError(
            QStringLiteral("ModelConfig.active was read before the model catalogue was loaded."));
    return *activeSlot();
}

void ModelConfig::setActive(std::optional<ModelConfig> config) {
    activeSlot() = std::move(config);
}

const ModelArtifactLookup* ModelArtifactLookup::loaded() {
    return manifestSlot() ? &*manifestSlot() : nullptr;
}

void ModelArtifactLookup::setLoaded(std::optional<ModelArtifactLookup> lookup) {
    manifestSlot() = std::move(lookup);
}

QString ModelPackRuntimeEnvironment::windowLabel(const QList<int>& windowsSeconds) {
    return windowsSeconds.size() == 1 ? QString::number(windowsSeconds.front()) + QLatin1Char('s')
                                      : QStringLiteral("all");
}

EnvironmentEntries ModelPackRuntimeEnvironment::forPack(const ModelConfig& config,
                                                        const ModelArtifactLookup* manifest,
                                                        const EnvironmentReader& environment) {
    const EnvironmentReader read =
        environment ? environment
                    : EnvironmentReader([](const char* name) { return qEnvironmentVariable(name); });

    // An override wins over the cache folder; it is trimmed first, so one made of spaces counts as
    // unset.
    QString phonemeDir = read("QUINDLE_PHONEME_COREML_DIR").trimmed();
    if (phonemeDir.isEmpty()) {
        const QString base = read("HOME") + QStringLiteral("/.cache/quindle/phoneme");
        const QString candidate = base + QLatin1Char('/') + config.phoneme.coremlBundleName;
        const QString backup = base + QStringLiteral("/wav2vec2-lv-60-espeak-cv-ft.fixed-fp16-backup");
        if (isFolder(candidate)) {
            phonemeDir = candidate;
        } else if (config.phoneme.precision == QLatin1String("fp16") && isFolder(backup)) {
            phonemeDir = backup;
        } else {
            // The expected path is sent even if no such folder exists; an int8 pack, say, does not
            // fall back to the fp16 folder.
            phonemeDir = candidate;
        }
    }

    EnvironmentEntries entries{
        {QStringLiteral("QUINDLE_MODEL_PACK_ID"), config.id},
        {QStringLiteral("QUINDLE_ASR_VARIANT"), config.asr.variant},
        {QStringLiteral("QUINDLE_PHONEME_WINDOW"), windowLabel(config.phoneme.windowsSeconds)},
        {QStringLiteral("QUINDLE_PHONEME_COREML_DIR"), phonemeDir},
        {QStringLiteral("QUINDLE_PHONEME_CALIBRATION_KEY"), config.phoneme.calibrationKey},
    };
    if (manifest != nullptr) {
        if (manifest->asrArtifactFor) {
            // An id that is not found leaves its key out of the list instead of sending it empty.
            if (auto id = manifest->asrArtifactFor(config.asr.backend, config.asr.folder, config.asr.variant))
                entries.append({QStringLiteral("QUINDLE_ASR_ARTIFACT_ID"), *id});
        }
        if (manifest->phonemeArtifactFor) {
            if (auto id = manifest->phonemeArtifactFor(config.phoneme.backend, config.phoneme.precision))
                entries.append({QStringLiteral("QUINDLE_PHONEME_ARTIFACT_ID"), *id});
        }
    }
    return entries;
}

}  // namespace tarvello::app
