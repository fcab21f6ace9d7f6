/*
 * Turns the JSON manifest of downloadable model artefacts into typed records, keeps one parsed
 * manifest for the whole process, and answers which artefact serves a given choice and where its
 * files are fetched from. Parsing rejects paths that would leave an artefact's folder; installing
 * stores the result and publishes the id lookups for the engine bridge. A manifest must be loaded
 * or installed before loaded() is called. The searches walk the list in manifest order and return
 * copies, so that order decides between equal matches. Sizes, URLs and the content version are
 * computed on request from an artefact's own fields.
 */
#include "services/models/model_distribution.hpp"

#include <QFile>
#include <algorithm>
#include <cmath>

#include "engine/client/async.hpp"
#include "engine/client/engine_errors.hpp"
#include "l10n/app_localizations_base.hpp"
#include "services/models/json_fields.hpp"

namespace tarvello::app {

namespace {

using modeljson::Json;
namespace mj = modeljson;

// Holds the process-wide manifest; an empty optional means "not loaded". As a function-local
// static it is built on first use, so it does not depend on the initialisation order of other
// source files.
std::optional<ModelDistributionConfig>& distributionSlot() {
    static std::optional<ModelDistributionConfig> config;
    return config;
}

// Absent and blank values both become "", so callers need one isEmpty() test for "not given".
QString trimmedOr(const std::optional<QString>& value) {
    return value ? value->trimmed() : QString();
}

// Lets the engine bridge name the artefact ids of a composition without knowing the manifest.
void publishLookup() {
    // The lambdas capture nothing and read the slot on each call. A copy of the lookup therefore
    // follows a later install, and yields nullopt after a reset instead of reading an empty
    // optional.
    ModelArtifactLookup lookup;
    lookup.asrArtifactFor = [](const QString& backend, const QString& folder,
                               const QString& variant) -> std::optional<QString> {
        if (!distributionSlot()) return std::nullopt;
        if (auto a = distributionSlot()->asrArtifactFor(backend, folder, variant)) return a->id;
        return std::nullopt;
    };
    lookup.phonemeArtifactFor = [](const QString& backend,
                                   const QString& precision) -> std::optional<QString> {
        if (!distributionSlot()) return std::nullopt;
        if (auto a = distributionSlot()->phonemeArtifactFor(backend, precision)) return a->id;
        return std::nullopt;
    };
    ModelArtifactLookup::setLoaded(std::move(lookup));
}

// An absent or blank path passes as "not given". The check runs on the trimmed text while the
// field keeps its spaces, so code that builds a path from the field has to trim it first, as
// hfPath does.
void requireContained(const std::optional<QString>& path, const QString& where, const char* key) {
    if (path && !path->trimmed().isEmpty() && !isContainedRelativePath(path->trimmed()))
        throw ModelAssetError(QStringLiteral("%1.%2 \"%3\" leaves the artefact's folder")
                                  .arg(where, QString::fromUtf8(key), *path));
}

RuntimeModelArtifact artifactFromJson(const Json& raw, const QString& where, const QString& baseUrl) {
    const Json& o = mj::object(raw, where);
    RuntimeModelArtifact a;
    a.id = mj::text(o, "id", where);
    a.kind = runtimeModelKindFromName(mj::optText(o, "kind", where));
    a.format = mj::optText(o, "format", where).value_or(QString());
    a.variant = mj::optText(o, "variant", where).value_or(QString());
    a.platforms = mj::optTexts(o, "platforms", where).value_or(QStringList());
    a.catalogBundleName = mj::optText(o, "catalogBundleName", where).value_or(QString());
    a.cacheRoot = mj::optText(o, "cacheRoot", where);
    a.cacheBundleDir = mj::optText(o, "cacheBundleDir", where);
    a.hfRepo = mj::optText(o, "hfRepo", where);
    a.hfHubCacheRepo = mj::optText(o, "hfHubCacheRepo", where);
    a.bundleSubdir = mj::optText(o, "bundleSubdir", where);
    a.s3Prefix = mj::optText(o, "s3Prefix", where).value_or(QString());
    a.totalBytes = mj::optInteger(o, "totalBytes", where).value_or(0);
    a.mandatory = mj::optBool(o, "mandatory", where).value_or(false);
    a.hfRevision = mj::optText(o, "hfRevision", where);
    (void)mj::optText(o, "licenseId", where);
    // The neighbouring licenseId and licenseFile reads drop their values: they store nothing, but
    // a value of the wrong kind still fails the parse.
    a.licenseName = mj::optText(o, "licenseName", where);
    a.licenseUrl = mj::optText(o, "licenseUrl", where);
    (void)mj::optText(o, "licenseFile", where);
    a.licenseHasUseRestrictions = mj::optBool(o, "licenseHasUseRestrictions", where).value_or(false);
    // The manifest has one base URL; each artefact carries a copy so that mirrorUrl needs nothing
    // but the artefact itself.
    a.baseUrl = baseUrl;
    requireContained(a.cacheBundleDir, where, "cacheBundleDir");
    requireContained(a.bundleSubdir, where, "bundleSubdir");
    if (const Json* files = mj::optArray(o, "files", where)) {
        int i = 0;
        for (const Json& f : *files) {
            // Names the failing entry in error messages, for example "artifacts[2].files[0]".
            const QString fw = where + QStringLiteral(".files[%1]").arg(i++);
            mj::object(f, fw);
            RuntimeModelFile file;
            file.path = mj::text(f, "path", fw);
            // Tested exactly as written, without trimming, because hfPath and mirrorUrl later
            // append this same text.
            if (!isContainedRelativePath(file.path))
                throw ModelAssetError(
                    QStringLiteral("%1.path \"%2\" leaves the artefact's folder").arg(fw, file.path));
            file.bytes = mj::optInteger(f, "bytes", fw).value_or(0);
            // Digests are lower-cased because contentVersion hashes their text: the same digest in
            // upper case would otherwise give another version.
            file.sha256 = mj::optText(f, "sha256", fw).value_or(QString()).toLower();
            file.sha1 = mj::optText(f, "sha1", fw).value_or(QString()).toLower();
            file.md5 = mj::optText(f, "md5", fw).value_or(QString()).toLower();
            // Trimmed before the test, so a blank source counts as none and hfPath falls back to
            // the default location.
            file.source = mj::optText(f, "source", fw).value_or(QString()).trimmed();
            if (!file.source.isEmpty() && !isContainedRelativePath(file.source))
                throw ModelAssetError(QStringLiteral("%1.source \"%2\" is not a path inside the repository")
                                          .arg(fw, file.source));
            a.files.append(file);
        }
    }
    return a;
}

}  // namespace

QString runtimeModelKindName(RuntimeModelKind kind) {
    switch (kind) {
        case RuntimeModelKind::phoneme:
            return QStringLiteral("phoneme");
        case RuntimeModelKind::asr:
            return QStringLiteral("asr");
        case RuntimeModelKind::tts:
            return QStringLiteral("tts");
        case RuntimeModelKind::llm:
            return QStringLiteral("llm");
        case RuntimeModelKind::espeak:
            return QStringLiteral("espeak");
        case RuntimeModelKind::calibration:
            return QStringLiteral("calibration");
        case RuntimeModelKind::other:
            break;
    }
    return QStringLiteral("other");
}

// An absent or unknown name is no error and gives `other`. Names are compared through
// runtimeModelKindName, so a new kind needs both a case there and an entry in this list; without
// the entry it would parse as `other`.
RuntimeModelKind runtimeModelKindFromName(const std::optional<QString>& name) {
    for (RuntimeModelKind k :
         {RuntimeModelKind::phoneme, RuntimeModelKind::asr, RuntimeModelKind::tts, RuntimeModelKind::llm,
          RuntimeModelKind::espeak, RuntimeModelKind::calibration})
        if (name && *name == runtimeModelKindName(k)) return k;
    return RuntimeModelKind::other;
}

bool isContainedRelativePath(const QString& path) {
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\')) ||
        path.contains(QChar(0)))
        return false;
    // split keeps empty parts, so "a//b" and "a/" are refused along with "a/../b", while "a/b.bin"
    // passes.
    for (const QString& part : path.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) return false;
    }
    return true;
}

// Changes when a file is added, removed or renamed or its chosen digest changes. Sizes and
// `source` do not enter it.
QString RuntimeModelArtifact::contentVersion() const {
    if (files.isEmpty()) return QString();
    QStringList texts;
    // A file is identified by its SHA-256, or by the digest its source publishes instead.
    for (const auto& f : files) {
        const QString& digest = !f.sha256.isEmpty() ? f.sha256 : !f.sha1.isEmpty() ? f.sha1 : f.md5;
        texts.append(f.path + QLatin1Char(':') + digest);
    }
    // Sorting makes the version independent of the order in which the manifest lists the files.
    std::sort(texts.begin(), texts.end());  // QString orders by UTF-16 code unit
    quint32 hash = 2166136261u;
    // Mixes whole UTF-16 units, not bytes, and relies on unsigned wrap-around at 32 bits. Changing
    // either would change the version of unchanged files.
    const auto mix = [&hash](char16_t unit) {
        hash ^= unit;
        hash *= 16777619u;
    };
    for (const QString& t : texts) {
        for (QChar c : t) mix(c.unicode());
        // The separator marks where one file's text ends and the next begins.
        mix(u';');
    }
    // Zero-padded to a fixed width: a hash of 0x1a2b gives "00001a2b".
    return QStringLiteral("%1").arg(hash, 8, 16, QLatin1Char('0'));
}

qint64 RuntimeModelArtifact::sizeBytes() const {
    // A total below 1 counts as not given. Files without a size in the manifest add 0 to the sum.
    if (totalBytes >= 1) return totalBytes;
    qint64 sum = 0;
    for (const auto& f : files) sum += f.bytes;
    return sum;
}

QString approxByteSizeLabel(const QString& localeName, qint64 size) {
    if (size < 1) return QString();
    constexpr double kMb = 1048576.0;
    constexpr double kGb = 1073741824.0;
    // Units are binary: 524288000 bytes divided by 1048576 is 500 MB.
    if (size < static_cast<qint64>(kGb))
        return l10n::byteAmount(localeName, std::round(static_cast<double>(size) / kMb),
                                l10n::ByteUnit::megabyte, 0);
    // 1610612736 bytes give 1.5 and keep the decimal; 12884901888 bytes give 12 and are shown
    // without one.
    const double gb = static_cast<double>(size) / kGb;
    // One decimal below 10 GB, rounded half away from zero like the megabytes.
    return gb < 10.0 ? l10n::byteAmount(localeName, std::round(gb * 10.0) / 10.0, l10n::ByteUnit::gigabyte, 1)
                     : l10n::byteAmount(localeName, std::round(gb), l10n::ByteUnit::gigabyte, 0);
}

QString RuntimeModelArtifact::approxSizeLabel(const QString& localeName) const {
    return approxByteSizeLabel(localeName, sizeBytes());
}

bool RuntimeModelArtifact::usesHfHubCache() const {
    return !trimmedOr(hfHubCacheRepo).isEmpty();
}

QString RuntimeModelArtifact::hfPath(const RuntimeModelFile& file) const {
    // An explicit source wins over bundleSubdir and is not prefixed by it.
    if (!file.source.isEmpty()) return file.source;
    const QString sub = trimmedOr(bundleSubdir);
    if (usesHfHubCache() && !sub.isEmpty()) return sub + QLatin1Char('/') + file.path;
    return file.path;
}

std::optional<QString> RuntimeModelArtifact::hfUrl(const RuntimeModelFile& file,
                                                   const QString& hubOrigin) const {
    const QString repo = trimmedOr(hfRepo);
    if (repo.isEmpty()) return std::nullopt;
    // A missing or blank revision falls back to the "main" branch, so file "a.bin" of repository
    // "r" ends in "/r/resolve/main/a.bin".
    QString revision = trimmedOr(hfRevision);
    if (revision.isEmpty()) revision = QStringLiteral("main");
    return hubOrigin + QLatin1Char('/') + repo + QStringLiteral("/resolve/") + revision + QLatin1Char('/') +
           hfPath(file);
}

// Needs both a base and a prefix, otherwise there is no mirror. The mirror uses the file's path in
// the artefact's folder, not its `source`, so the two origins may lay out files differently.
std::optional<QString> RuntimeModelArtifact::mirrorUrl(const RuntimeModelFile& file) const {
    QString base = baseUrl.trimmed();
    QString prefix = s3Prefix.trimmed();
    if (base.isEmpty() || prefix.isEmpty()) return std::nullopt;
    // Slashes at the joints are removed before joining: a base ending in "/" and the prefix
    // "/x/y/" yield one slash between the parts.
    if (base.endsWith(QLatin1Char('/'))) base.chop(1);
    while (prefix.startsWith(QLatin1Char('/'))) prefix.remove(0, 1);
    while (prefix.endsWith(QLatin1Char('/'))) prefix.chop(1);
    return base + QLatin1Char('/') + prefix + QLatin1Char('/') + file.path;
}

ModelDistributionConfig ModelDistributionConfig::parse(const QByteArray& text) {
    const Json root = mj::decode(text, QStringLiteral("model distribution"));
    const QString where = QStringLiteral("distribution");
    mj::object(root, where);
    const QString baseUrl = mj::optText(root, "baseUrl", where).value_or(QString());
    ModelDistributionConfig config;
    // A manifest without "artifacts" parses to an empty list, and once installed it still counts
    // as loaded.
    if (const Json* artifacts = mj::optArray(root, "artifacts", where)) {
        int i = 0;
        for (const Json& a : *artifacts)
            config.artifacts.append(artifactFromJson(a, QStringLiteral("artifacts[%1]").arg(i++), baseUrl));
    }
    return config;
}

QFuture<void> ModelDistributionConfig::ensureLoaded(const QString& assetPath) {
    if (distributionSlot()) return doneFuture();
    // Has to come before the file is opened, since the default asset is a bundled resource that
    // must be registered first.
    registerModelAssets();
    try {
        QFile file(assetPath);
        if (!file.open(QIODevice::ReadOnly))
            throw ModelAssetError(
                QStringLiteral("model distribution asset %1 could not be read").arg(assetPath));
        // Parsing finishes before install touches the slot, so a failing parse leaves it empty and
        // the next call tries again.
        install(parse(file.readAll()));
    } catch (...) {
        return failedFuture<void>(std::current_exception());
    }
    return doneFuture();
}

// Replaces any earlier manifest, unlike ensureLoaded, which keeps the one already there.
void ModelDistributionConfig::install(ModelDistributionConfig config) {
    distributionSlot() = std::move(config);
    publishLookup();
}

void ModelDistributionConfig::reset() {
    distributionSlot().reset();
    ModelArtifactLookup::setLoaded(std::nullopt);
}

bool ModelDistributionConfig::isLoaded() {
    return distributionSlot().has_value();
}

// The reference points into the slot: install changes the object behind it and reset destroys it,
// so don't keep it across either call.
const ModelDistributionConfig& ModelDistributionConfig::loaded() {
    if (!distributionSlot()) throw StateError(kDistributionNotLoaded);
    return *distributionSlot();
}

std::optional<RuntimeModelArtifact> ModelDistributionConfig::byId(const QString& id) const {
    for (const auto& a : artifacts)
        if (a.id == id) return a;
    return std::nullopt;
}

// Keeps manifest order; an artefact that lists no platforms serves every platform.
QList<RuntimeModelArtifact> ModelDistributionConfig::forKindPlatform(RuntimeModelKind kind,
                                                                     const QString& platform) const {
    QList<RuntimeModelArtifact> out;
    for (const auto& a : artifacts)
        if (a.kind == kind && a.supportsPlatform(platform)) out.append(a);
    return out;
}

std::optional<RuntimeModelArtifact> ModelDistributionConfig::phonemeArtifactFor(
    const QString& backend, const QString& precision) const {
    for (const auto& a : forKindPlatform(RuntimeModelKind::phoneme))
        if (a.format == backend && a.variant == precision) return a;
    return std::nullopt;
}

std::optional<RuntimeModelArtifact> ModelDistributionConfig::asrArtifactFor(const QString& backend,
                                                                            const QString& folder,
                                                                            const QString& variant) const {
    const auto candidates = forKindPlatform(RuntimeModelKind::asr);
    // The folder name is the strongest key: a match ignores backend and variant. With an empty or
    // unmatched folder the search goes on by format and variant.
    if (!folder.isEmpty()) {
        for (const auto& a : candidates)
            if (a.catalogBundleName == folder) return a;
    }
    // The manifest's format name differs from the backend name here: backend "onnxruntime" is
    // looked up as "onnx", other backends under their own name.
    const QString format = backend == QLatin1String("onnxruntime") ? QStringLiteral("onnx") : backend;
    for (const auto& a : candidates)
        if (a.format == format && a.variant == variant) return a;
    return std::nullopt;
}

std::optional<RuntimeModelArtifact> ModelDistributionConfig::llmArtifactForModel(
    const LlmModelOption& model) const {
    const auto candidates = forKindPlatform(RuntimeModelKind::llm);
    // This pass covers all candidates before the repository pass starts, so an earlier artefact
    // that merely shares the repository can't win over a match by id.
    for (const auto& a : candidates)
        if (a.cacheBundleDir.value_or(QString()) == model.id || a.catalogBundleName == model.id) return a;
    // One repository can hold several variants, so the repository alone decides only when the
    // model names no variant; the first artefact from that repository is then taken.
    for (const auto& a : candidates) {
        if (a.hfRepo.value_or(QString()) != model.repo) continue;
        if (model.variant.isEmpty() || a.variant == model.variant || a.s3Prefix.contains(model.variant) ||
            (model.mirrorBaseUrl && model.mirrorBaseUrl->contains(a.s3Prefix)))
            return a;
    }
    return std::nullopt;
}

// Unlike phonemeArtifactFor this ignores the backend, so if two formats offer the same precision,
// the one listed first is returned.
std::optional<RuntimeModelArtifact> ModelDistributionConfig::phonemeArtifactForPrecision(
    const QString& precision) const {
    for (const auto& a : forKindPlatform(RuntimeModelKind::phoneme))
        if (a.variant == precision) return a;
    return std::nullopt;
}

}  // namespace tarvello::app
