#pragma once

// The model catalogue: the model packs the App can run (phoneme recogniser, speech
// recogniser, review limits), the on-device language models and the voice profiles,
// read from the bundled asset, and the process-wide active model composition.

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "engine/client/model_pack_environment.hpp"
#include "util/core/notifier.hpp"

namespace tarvello::app {

// Every model lookup of this program names this platform.
inline const QString kModelPlatform = QStringLiteral("linux");
inline const QString kModelCatalogAsset = QStringLiteral(":/assets/model_catalog.json");

struct AsrVariantOption {
    QString id;
    QString label;
    QString backend;
    QString folder;
    QString variant;
    ModelConfig::Asr toAsrConfig() const { return {backend, folder, variant}; }
    bool operator==(const AsrVariantOption&) const = default;
};

struct PhonemePrecisionOption {
    QString precision;
    QString packId;
    bool isStandard() const { return precision == QLatin1String("int8"); }
    bool operator==(const PhonemePrecisionOption&) const = default;
};

struct LlmModelFile {
    QString path;
    qint64 bytes = 0;
    bool operator==(const LlmModelFile&) const = default;
};

struct LlmModelOption {
    QString id;
    QString displayName;
    QString repo;
    QString variant;
    QString chatTemplate;
    qint64 approxBytes = 0;
    bool mandatory = false;
    QStringList platforms;
    std::optional<QString> mirrorBaseUrl;
    QList<LlmModelFile> files;

    bool supportsPlatform(const QString& platform = kModelPlatform) const {
        return platforms.isEmpty() || platforms.contains(platform);
    }
    bool operator==(const LlmModelOption&) const = default;
};

struct LlmCatalog {
    QString defaultModelId;
    QList<LlmModelOption> models;

    std::optional<LlmModelOption> byId(const std::optional<QString>& id) const;
    std::optional<LlmModelOption> defaultModel() const;
    QList<LlmModelOption> forPlatform(const QString& platform = kModelPlatform) const;
    bool operator==(const LlmCatalog&) const = default;
};

struct TtsVoiceProfile {
    QString id;
    QString backend = QStringLiteral("system");
    std::optional<QString> artifactId;
    bool personaCapable = false;

    bool isSystem() const { return backend == QLatin1String("system") || !artifactId; }
    bool operator==(const TtsVoiceProfile&) const = default;
};

struct TtsVoiceProfileCatalog {
    QList<TtsVoiceProfile> profiles;
    std::optional<TtsVoiceProfile> byId(const std::optional<QString>& id) const;
    bool operator==(const TtsVoiceProfileCatalog&) const = default;
};

struct ModelCatalog {
    QString defaultPackId;
    QList<ModelConfig> packs;
    LlmCatalog llm;
    TtsVoiceProfileCatalog tts;

    // Fails with ModelAssetError on a missing required key or a value of the wrong kind.
    static ModelCatalog fromJson(const QByteArray& text);

    // The packs serving the platform; none serving it: the default pack alone.
    QList<ModelConfig> packsForPlatform(const QString& platform) const;
    // Fails with StateError "no element" when the platform has no pack at all.
    ModelConfig packOrDefault(const std::optional<QString>& requestedId, const QString& platform) const;
};

// The operations on the catalogue and the active composition (static state of the process).
// Registers the bundled catalogue and manifest (a static library's resources are not
// registered by themselves).
void registerModelAssets();

class ModelConfigs {
  public:
    // Loads the asset and selects the active pack. With no pack id and a catalogue already
    // loaded nothing happens. A failure changes nothing and fails the future.
    static QFuture<void> ensureLoaded(const std::optional<QString>& packId = std::nullopt,
                                      const QString& assetPath = kModelCatalogAsset);
    static ModelCatalog parseCatalog(const QByteArray& text) { return ModelCatalog::fromJson(text); }
    // Installs a parsed catalogue and selects the pack, as a successful load does.
    static void install(ModelCatalog catalog, const std::optional<QString>& packId = std::nullopt);
    // Forgets the catalogue and the active composition (tests and account switches start clean).
    static void reset();
    static const ModelCatalog* loaded();

    static Notifier<std::optional<ModelConfig>>& activeListenable();

    // Fails with StateError when no catalogue is loaded.
    static ModelConfig compose(const QString& asrVariantId, const QString& phonemePrecision);
    static void activateComposition(const QString& asrVariantId, const QString& phonemePrecision);

    static QList<AsrVariantOption> asrOptionsForPlatform(const QString& platform = kModelPlatform);
    static QList<PhonemePrecisionOption> phonemeOptionsForPlatform(const QString& platform = kModelPlatform);
    static QString defaultAsrVariantForPlatform(const QString& platform = kModelPlatform);
    static QString defaultPhonemePrecisionForPlatform(const QString& platform = kModelPlatform);
    static QString resolveAsrVariant(const QString& requested, const QString& platform = kModelPlatform);
    static QString resolvePhonemePrecision(const QString& requested,
                                           const QString& platform = kModelPlatform);
    static QString asrVariantForConfig(const ModelConfig& config, const QString& platform = kModelPlatform);

  private:
    static void setActive(ModelConfig config);
};

}  // namespace tarvello::app
