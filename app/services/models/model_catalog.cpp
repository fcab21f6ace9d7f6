#include "services/models/model_catalog.hpp"

#include <QFile>
#include <QSet>
#include <QtDebug>

#include "engine/client/async.hpp"
#include "engine/client/engine_errors.hpp"
#include "services/models/json_fields.hpp"

static void initModelAssets() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(model_assets);
        return true;
    }();
    (void)registered;
}

namespace tarvello::app {

void registerModelAssets() {
    initModelAssets();
}

namespace {

using modeljson::Json;
namespace mj = modeljson;

const QString kPreferredAsrVariant = QStringLiteral("large-v3-626mb");

// Compiled in, not part of the asset: the Whisper variants asrd resolves for this platform.
const QList<AsrVariantOption>& asrVariantTable() {
    static const QList<AsrVariantOption> rows{
        {QStringLiteral("large-v3-626mb"), QStringLiteral("Whisper Large v3"), QStringLiteral("lisnor"),
         QStringLiteral("openai_whisper-large-v3-v20240930_626MB"), QStringLiteral("large-v3-626mb")},
        {QStringLiteral("large-v3-turbo"), QStringLiteral("Whisper Large v3 Turbo"), QStringLiteral("lisnor"),
         QStringLiteral("openai_whisper-large-v3_turbo"), QStringLiteral("large-v3-turbo")},
    };
    return rows;
}

struct CatalogSlot {
    std::optional<ModelCatalog> catalog;
    Notifier<std::optional<ModelConfig>> active;
};

CatalogSlot& slot() {
    static CatalogSlot s;
    return s;
}

bool serves(const ModelConfig& pack, const QString& platform) {
    return pack.platforms.contains(platform);
}

QString normalisedChatTemplate(const std::optional<QString>& raw) {
    const QString t = raw.value_or(QString()).trimmed().toLower();
    return t.isEmpty() || t == QLatin1String("phi-4") ? QStringLiteral("phi4") : t;
}

ModelConfig packFromJson(const Json& raw, const QString& where) {
    const Json& o = mj::object(raw, where);
    ModelConfig p;
    p.id = mj::text(o, "id", where);
    p.displayName = mj::text(o, "displayName", where);
    p.summary = mj::text(o, "summary", where);
    p.availability = mj::text(o, "availability", where);
    p.platforms = mj::optTexts(o, "platforms", where).value_or(QStringList());
    if (!mj::field(o, "platforms")) mj::fail(where, "platforms", "present");
    p.offlineRuntime = mj::optBool(o, "offlineRuntime", where).value_or(true);

    const QString pw = where + QStringLiteral(".phoneme");
    const Json* ph = mj::field(o, "phoneme");
    if (ph == nullptr) mj::fail(where, "phoneme", "present");
    mj::object(*ph, pw);
    p.phoneme.backend = mj::text(*ph, "backend", pw);
    p.phoneme.coremlBundleName = mj::text(*ph, "coremlBundleName", pw);
    p.phoneme.calibrationKey = mj::text(*ph, "calibrationKey", pw);
    p.phoneme.precision = mj::text(*ph, "precision", pw);
    p.phoneme.windowsSeconds = mj::integers(*ph, "windowsSeconds", pw);
    p.phoneme.overlapMs = static_cast<int>(mj::integer(*ph, "overlapMs", pw));
    p.phoneme.chunkMinMs = static_cast<int>(mj::integer(*ph, "chunkMinMs", pw));
    p.phoneme.chunkHardCapMs = static_cast<int>(mj::integer(*ph, "chunkHardCapMs", pw));
    p.phoneme.chunkMaxMs = static_cast<int>(mj::integer(*ph, "chunkMaxMs", pw));

    const QString aw = where + QStringLiteral(".asr");
    const Json* asr = mj::field(o, "asr");
    if (asr == nullptr) mj::fail(where, "asr", "present");
    mj::object(*asr, aw);
    p.asr.backend = mj::text(*asr, "backend", aw);
    p.asr.variant = mj::text(*asr, "variant", aw);
    p.asr.folder = mj::text(*asr, "folder", aw);

    const QString rw = where + QStringLiteral(".review");
    const Json* review = mj::field(o, "review");
    if (review == nullptr) mj::fail(where, "review", "present");
    mj::object(*review, rw);
    p.review.wordClipPadMs = static_cast<int>(mj::integer(*review, "wordClipPadMs", rw));
    p.review.maxTakeMs = static_cast<int>(mj::optInteger(*review, "maxTakeMs", rw).value_or(180000));
    return p;
}

// The first of two spellings of a key that is present.
const char* spelling(const Json& o, const char* first, const char* second) {
    return mj::field(o, first) ? first : second;
}

LlmModelOption llmModelFromJson(const Json& raw, const QString& where) {
    const Json& o = mj::object(raw, where);
    LlmModelOption m;
    m.id = mj::text(o, "id", where);
    m.displayName = mj::optText(o, spelling(o, "displayName", "display"), where).value_or(m.id);
    (void)mj::optText(o, "summary", where);
    m.repo = mj::text(o, "repo", where);
    (void)mj::optText(o, "revision", where);
    m.variant = mj::optText(o, "variant", where).value_or(QString());
    (void)mj::optText(o, "engine", where);
    (void)mj::optText(o, spelling(o, "executionProvider", "ep"), where);
    m.chatTemplate =
        normalisedChatTemplate(mj::optText(o, spelling(o, "chatTemplate", "chat_template"), where));
    m.approxBytes = mj::optInteger(o, spelling(o, "approxBytes", "approx_bytes"), where).value_or(0);
    (void)mj::optInteger(o, spelling(o, "minRamGb", "min_ram_gb"), where);
    (void)mj::optText(o, "license", where);
    m.mandatory = mj::optBool(o, "mandatory", where).value_or(false);
    m.platforms = mj::optTexts(o, "platforms", where).value_or(QStringList());
    m.mirrorBaseUrl = mj::optText(o, spelling(o, "mirrorBaseUrl", "mirror_base_url"), where);
    (void)mj::optText(o, "trust", where);
    if (const Json* files = mj::optArray(o, "files", where)) {
        int i = 0;
        for (const Json& f : *files) {
            const QString fw = where + QStringLiteral(".files[%1]").arg(i++);
            mj::object(f, fw);
            m.files.append({mj::text(f, "path", fw), mj::integer(f, "bytes", fw)});
            (void)mj::text(f, "sha256", fw);
        }
    }
    return m;
}

}  // namespace

std::optional<LlmModelOption> LlmCatalog::byId(const std::optional<QString>& id) const {
    if (!id) return std::nullopt;
    for (const auto& m : models)
        if (m.id == *id) return m;
    return std::nullopt;
}

std::optional<LlmModelOption> LlmCatalog::defaultModel() const {
    if (auto m = byId(defaultModelId)) return m;
    if (!models.isEmpty()) return models.front();
    return std::nullopt;
}

QList<LlmModelOption> LlmCatalog::forPlatform(const QString& platform) const {
    QList<LlmModelOption> out;
    for (const auto& m : models)
        if (m.supportsPlatform(platform)) out.append(m);
    return out;
}

std::optional<TtsVoiceProfile> TtsVoiceProfileCatalog::byId(const std::optional<QString>& id) const {
    if (!id) return std::nullopt;
    for (const auto& p : profiles)
        if (p.id == *id) return p;
    return std::nullopt;
}

ModelCatalog ModelCatalog::fromJson(const QByteArray& text) {
    const Json root = mj::decode(text, QStringLiteral("model catalogue"));
    const QString where = QStringLiteral("catalogue");
    mj::object(root, where);
    ModelCatalog c;
    c.defaultPackId = mj::text(root, "defaultPackId", where);
    int i = 0;
    for (const Json& pack : mj::array(root, "packs", where))
        c.packs.append(packFromJson(pack, QStringLiteral("packs[%1]").arg(i++)));

    if (const Json* llm = mj::field(root, "llm")) {
        mj::object(*llm, QStringLiteral("llm"));
        if (const Json* models = mj::optArray(*llm, "models", QStringLiteral("llm"))) {
            int m = 0;
            for (const Json& model : *models)
                c.llm.models.append(llmModelFromJson(model, QStringLiteral("llm.models[%1]").arg(m++)));
        }
        c.llm.defaultModelId = mj::optText(*llm, "default", QStringLiteral("llm"))
                                   .value_or(c.llm.models.isEmpty() ? QString() : c.llm.models.front().id);
    }
    if (const Json* tts = mj::field(root, "tts")) {
        mj::object(*tts, QStringLiteral("tts"));
        if (const Json* profiles = mj::optArray(*tts, "profiles", QStringLiteral("tts"))) {
            int p = 0;
            for (const Json& raw : *profiles) {
                const QString pw = QStringLiteral("tts.profiles[%1]").arg(p++);
                mj::object(raw, pw);
                TtsVoiceProfile profile;
                profile.id = mj::text(raw, "id", pw);
                profile.backend = mj::optText(raw, "backend", pw).value_or(QStringLiteral("system"));
                profile.artifactId = mj::optText(raw, "artifactId", pw);
                profile.personaCapable = mj::optBool(raw, "personaCapable", pw).value_or(false);
                c.tts.profiles.append(profile);
            }
        }
    }
    return c;
}

QList<ModelConfig> ModelCatalog::packsForPlatform(const QString& platform) const {
    QList<ModelConfig> out;
    for (const auto& p : packs)
        if (serves(p, platform)) out.append(p);
    if (!out.isEmpty()) return out;
    for (const auto& p : packs)
        if (p.id == defaultPackId) out.append(p);
    return out;
}

ModelConfig ModelCatalog::packOrDefault(const std::optional<QString>& requestedId,
                                        const QString& platform) const {
    const QList<ModelConfig> serving = packsForPlatform(platform);
    const QString wanted = requestedId.value_or(defaultPackId);
    for (const auto& p : serving)
        if (p.id == wanted) return p;
    if (requestedId)
        qDebug().noquote()
            << QStringLiteral(
                   "[modelConfig] persisted pack \"%1\" not in catalog; falling back to default \"%2\".")
                   .arg(*requestedId, defaultPackId);
    for (const auto& p : serving)
        if (p.id == defaultPackId) return p;
    if (serving.isEmpty()) throw StateError(QStringLiteral("No element"));
    return serving.front();
}

QFuture<void> ModelConfigs::ensureLoaded(const std::optional<QString>& packId, const QString& assetPath) {
    if (slot().catalog && slot().active.value() && !packId) return doneFuture();
    registerModelAssets();
    try {
        QFile file(assetPath);
        if (!file.open(QIODevice::ReadOnly))
            throw ModelAssetError(
                QStringLiteral("model catalogue asset %1 could not be read").arg(assetPath));
        ModelCatalog catalog = parseCatalog(file.readAll());
        ModelConfig active = catalog.packOrDefault(packId, kModelPlatform);
        slot().catalog = std::move(catalog);
        setActive(std::move(active));
    } catch (...) {
        return failedFuture<void>(std::current_exception());
    }
    return doneFuture();
}

void ModelConfigs::install(ModelCatalog catalog, const std::optional<QString>& packId) {
    ModelConfig active = catalog.packOrDefault(packId, kModelPlatform);
    slot().catalog = std::move(catalog);
    setActive(std::move(active));
}

void ModelConfigs::reset() {
    slot().catalog.reset();
    ModelConfig::setActive(std::nullopt);
    slot().active.set(std::nullopt);
}

const ModelCatalog* ModelConfigs::loaded() {
    return slot().catalog ? &*slot().catalog : nullptr;
}

Notifier<std::optional<ModelConfig>>& ModelConfigs::activeListenable() {
    return slot().active;
}

void ModelConfigs::setActive(ModelConfig config) {
    ModelConfig::setActive(config);
    slot().active.set(std::move(config));
}

ModelConfig ModelConfigs::compose(const QString& asrVariantId, const QString& phonemePrecision) {
    const ModelCatalog* catalog = loaded();
    if (catalog == nullptr)
        throw StateError(QStringLiteral(
            "ModelConfig not loaded. Call ModelConfig.ensureLoaded() before composing a model config."));
    std::optional<ModelConfig> base;
    for (const auto& p : catalog->packsForPlatform(kModelPlatform)) {
        if (p.phoneme.precision == phonemePrecision) {
            base = p;
            break;
        }
    }
    if (!base) base = catalog->packOrDefault(std::nullopt, kModelPlatform);
    for (const auto& option : asrVariantTable())
        if (option.id == asrVariantId) return base->copyWithAsr(option.toAsrConfig());
    return *base;
}

void ModelConfigs::activateComposition(const QString& asrVariantId, const QString& phonemePrecision) {
    setActive(compose(asrVariantId, phonemePrecision));
}

QList<AsrVariantOption> ModelConfigs::asrOptionsForPlatform(const QString& platform) {
    QList<AsrVariantOption> out;
    if (platform != kModelPlatform) return out;
    QSet<QString> labels;
    for (const auto& option : asrVariantTable()) {
        if (labels.contains(option.label)) continue;
        labels.insert(option.label);
        out.append(option);
    }
    return out;
}

QList<PhonemePrecisionOption> ModelConfigs::phonemeOptionsForPlatform(const QString& platform) {
    QList<PhonemePrecisionOption> out;
    const ModelCatalog* catalog = loaded();
    if (catalog == nullptr) return out;
    QSet<QString> seen;
    for (const auto& p : catalog->packsForPlatform(platform)) {
        if (seen.contains(p.phoneme.precision)) continue;
        seen.insert(p.phoneme.precision);
        out.append({p.phoneme.precision, p.id});
    }
    return out;
}

QString ModelConfigs::defaultAsrVariantForPlatform(const QString& platform) {
    const auto options = asrOptionsForPlatform(platform);
    for (const auto& o : options)
        if (o.id == kPreferredAsrVariant) return o.id;
    return options.isEmpty() ? QString() : options.front().id;
}

QString ModelConfigs::defaultPhonemePrecisionForPlatform(const QString& platform) {
    const auto options = phonemeOptionsForPlatform(platform);
    if (const ModelCatalog* catalog = loaded()) {
        for (const auto& o : options)
            if (o.packId == catalog->defaultPackId) return o.precision;
    }
    return options.isEmpty() ? QStringLiteral("int8") : options.front().precision;
}

QString ModelConfigs::resolveAsrVariant(const QString& requested, const QString& platform) {
    for (const auto& o : asrOptionsForPlatform(platform))
        if (o.id == requested) return requested;
    return defaultAsrVariantForPlatform(platform);
}

QString ModelConfigs::resolvePhonemePrecision(const QString& requested, const QString& platform) {
    for (const auto& o : phonemeOptionsForPlatform(platform))
        if (o.precision == requested) return requested;
    return defaultPhonemePrecisionForPlatform(platform);
}

QString ModelConfigs::asrVariantForConfig(const ModelConfig& config, const QString& platform) {
    for (const auto& o : asrOptionsForPlatform(platform))
        if (o.folder == config.asr.folder) return o.id;
    return defaultAsrVariantForPlatform(platform);
}

}  // namespace tarvello::app
