#pragma once

// The distribution manifest: every model artefact the App can download at run time, with
// its kind, the catalogue choice it serves, its place on disk, its two sources (the model
// hub and the distribution mirror) and its exact files with sizes and SHA-256 digests.

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "services/models/model_catalog.hpp"

namespace tarvello::app {

inline const QString kModelDistributionAsset = QStringLiteral(":/assets/model_distribution.json");
inline const QString kModelHubOrigin = QStringLiteral("https://huggingface.co");

enum class RuntimeModelKind { phoneme, asr, tts, llm, espeak, calibration, other };
QString runtimeModelKindName(RuntimeModelKind kind);
RuntimeModelKind runtimeModelKindFromName(const std::optional<QString>& name);

struct RuntimeModelFile {
    QString path;  // relative to the artefact folder, "/"-separated
    qint64 bytes = 0;
    QString sha256;  // lower-case hex; "" means no digest
    // The digests a source publishes in place of SHA-256 (lower-case hex; "" for none);
    // checked when there is no SHA-256.
    QString sha1{};
    QString md5{};
    // The file's path in the hub repository when it differs from its place in the
    // artefact's folder; "" keeps the default (`hfPath`).
    QString source{};
    bool hasDigest() const { return !sha256.isEmpty() || !sha1.isEmpty() || !md5.isEmpty(); }
    bool operator==(const RuntimeModelFile&) const = default;
};

// "500 MB", "1.5 GB", "12 GB"; "" below one byte.
QString approxByteSizeLabel(const QString& localeName, qint64 size);

struct RuntimeModelArtifact {
    QString id;
    RuntimeModelKind kind = RuntimeModelKind::other;
    QString format;
    QString variant;
    QStringList platforms;
    QString catalogBundleName;
    std::optional<QString> cacheRoot;
    std::optional<QString> cacheBundleDir;
    std::optional<QString> hfRepo;
    std::optional<QString> hfHubCacheRepo;
    std::optional<QString> bundleSubdir;
    QString s3Prefix;
    qint64 totalBytes = 0;
    QList<RuntimeModelFile> files;
    QString baseUrl;
    bool mandatory = false;
    std::optional<QString> hfRevision;
    std::optional<QString> licenseName;
    std::optional<QString> licenseUrl;
    bool licenseHasUseRestrictions = false;

    bool supportsPlatform(const QString& platform = kModelPlatform) const {
        return platforms.isEmpty() || platforms.contains(platform);
    }
    // FNV-1a over the sorted "path:sha256;" texts, 8 hex digits; "" without files.
    QString contentVersion() const;
    // "500 MB", "1.5 GB", "12 GB"; "" without a size.
    QString approxSizeLabel(const QString& localeName) const;
    // totalBytes, or the sum of the files' sizes when that is not given.
    qint64 sizeBytes() const;
    bool usesHfHubCache() const;
    // The file's `source` when given, else its path below `bundleSubdir` (hub-cache
    // artefacts) or its path.
    QString hfPath(const RuntimeModelFile& file) const;
    std::optional<QString> hfUrl(const RuntimeModelFile& file,
                                 const QString& hubOrigin = kModelHubOrigin) const;
    std::optional<QString> mirrorUrl(const RuntimeModelFile& file) const;
    bool operator==(const RuntimeModelArtifact&) const = default;
};

// A relative "/"-separated path that stays inside its folder: not empty, not absolute,
// no "." or ".." part, no empty part, no backslash.
bool isContainedRelativePath(const QString& path);

class ModelDistributionConfig {
  public:
    QList<RuntimeModelArtifact> artifacts;

    // Fails with ModelAssetError on a wrong kind, a missing id or file path, or a file path
    // or folder name that would leave the artefact's folder.
    static ModelDistributionConfig parse(const QByteArray& text);

    // Loads once; later calls do nothing. A failure stores nothing.
    static QFuture<void> ensureLoaded(const QString& assetPath = kModelDistributionAsset);
    static void install(ModelDistributionConfig config);
    static void reset();
    // The loaded manifest; StateError before it is loaded.
    static const ModelDistributionConfig& loaded();
    static bool isLoaded();

    std::optional<RuntimeModelArtifact> byId(const QString& id) const;
    QList<RuntimeModelArtifact> forKindPlatform(RuntimeModelKind kind,
                                                const QString& platform = kModelPlatform) const;
    std::optional<RuntimeModelArtifact> phonemeArtifactFor(const QString& backend,
                                                           const QString& precision) const;
    std::optional<RuntimeModelArtifact> asrArtifactFor(const QString& backend, const QString& folder,
                                                       const QString& variant) const;
    // The model-upgrade lookups.
    std::optional<RuntimeModelArtifact> llmArtifactForModel(const LlmModelOption& model) const;
    std::optional<RuntimeModelArtifact> phonemeArtifactForPrecision(const QString& precision) const;
};

inline const QString kDistributionNotLoaded = QStringLiteral(
    "ModelDistributionConfig not loaded. Call ensureLoaded() before resolving runtime model downloads.");

}  // namespace tarvello::app
