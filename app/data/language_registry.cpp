/*
 * Parses the languages asset into a list of entries, publishes it once in a process-wide slot, and
 * answers code lookups from it. ensureLoaded feeds the loader's bytes to parse and fills the slot
 * when both succeed; instance then hands out a reference and throws while the slot is empty.
 * Lookups normalise the code and scan the entries in file order, so the first match wins. The slot
 * has no lock, so loading has to finish before other threads read it.
 */
#include "data/language_registry.hpp"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QPromise>
#include <memory>

#include "util/ipa/language_code.hpp"

// The compiled-in assets must be registered explicitly from a static library.
static void initDataAssets() {
    // A function-local static runs the registration once, however many assets are read.
    static const bool registered = [] {
        // Q_INIT_RESOURCE declares an external function, so it cannot be used inside a namespace;
        // that is why this helper sits outside tarvello::app.
        Q_INIT_RESOURCE(data_assets);
        return true;
    }();
    (void)registered;
}

namespace tarvello::app {

namespace {

// Holding the slot in a function avoids any dependence on the initialisation order of globals in
// other source files.
std::shared_ptr<const LanguageRegistry>& registrySlot() {
    static std::shared_ptr<const LanguageRegistry> slot;
    return slot;
}

[[noreturn]] void typeError(const QString& message) {
    throw LanguageRegistryParseError(LanguageRegistryParseError::Kind::type, message);
}

// Accepts an empty text but rejects a missing key, since an absent value is undefined and not a
// string. The index in the message is zero-based.
QString requiredText(const QJsonObject& object, const char* key, qsizetype index) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString()) {
        typeError(QStringLiteral("languages[%1].%2 must be a text").arg(index).arg(QLatin1String(key)));
    }
    return value.toString();
}

}  // namespace

LanguageRegistryStateError::LanguageRegistryStateError()
    : std::logic_error(
          "LanguageRegistry not loaded. Call LanguageRegistry.ensureLoaded() in main() "
          "(in tests: load it in the test set-up, as app/data/tests/registry_fixture.hpp does) "
          "before using any target-language mapping.") {}

LanguageRegistryParseError::LanguageRegistryParseError(Kind kind, const QString& message)
    : std::runtime_error(message.toStdString()), kind_(kind) {}

// Registration happens inside the lambda, so it is done at the first read and not when the loader
// is created.
AssetLoader bundledAssetLoader() {
    return [](const QString& path) {
        initDataAssets();
        QFile file(QStringLiteral(":/") + path);
        if (!file.open(QIODevice::ReadOnly)) {
            throw std::runtime_error("Asset not found: " + path.toStdString());
        }
        return file.readAll();
    };
}

// Runs synchronously on the calling thread; the returned future is already finished.
QFuture<void> LanguageRegistry::ensureLoaded(const AssetLoader& loader) {
    QPromise<void> promise;
    promise.start();
    // A filled slot makes later calls do nothing, even with another loader. After a failure the
    // slot is still null, so the next call tries again.
    if (!registrySlot()) {
        try {
            auto parsed = std::make_shared<const LanguageRegistry>(
                parse(loader(QStringLiteral("assets/languages.json"))));
            // Assigned only after loading and parsing succeeded, so readers never see a half-built
            // registry.
            registrySlot() = std::move(parsed);
        } catch (...) {
            promise.setException(std::current_exception());
        }
    }
    // Reached on success and failure alike, so a caller waiting on the future is not left hanging.
    promise.finish();
    return promise.future();
}

// Throws on the first bad entry, so the result is complete or absent, never partial.
LanguageRegistry LanguageRegistry::parse(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        throw LanguageRegistryParseError(
            LanguageRegistryParseError::Kind::format,
            QStringLiteral("languages.json: %1 at offset %2").arg(error.errorString()).arg(error.offset));
    }
    if (!document.isObject()) {
        typeError(QStringLiteral("languages.json must hold a JSON object"));
    }
    const QJsonValue languages = document.object().value(QStringLiteral("languages"));
    if (!languages.isArray()) {
        typeError(QStringLiteral("languages.json: \"languages\" must be an array"));
    }
    LanguageRegistry registry;
    const QJsonArray array = languages.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (!array.at(i).isObject()) {
            typeError(QStringLiteral("languages[%1] must be an object").arg(i));
        }
        const QJsonObject object = array.at(i).toObject();
        LanguageEntry entry;
        entry.canonical = requiredText(object, "canonical", i);
        entry.stage = requiredText(object, "stage", i);
        entry.family = requiredText(object, "family", i);
        entry.espeak = requiredText(object, "espeak", i);
        entry.asr = requiredText(object, "asr", i);
        entry.displayName = requiredText(object, "displayName", i);
        entry.defaultAccent = requiredText(object, "defaultAccent", i);
        const QJsonValue aliases = object.value(QStringLiteral("aliases"));
        if (!aliases.isArray()) {
            typeError(QStringLiteral("languages[%1].aliases must be an array").arg(i));
        }
        for (const QJsonValue& alias : aliases.toArray()) {
            if (!alias.isString()) {
                typeError(QStringLiteral("languages[%1].aliases must hold texts").arg(i));
            }
            entry.aliases.append(alias.toString());
        }
        // Optional: a missing or null value keeps the entry's default "voice.system", while a
        // number or other type is an error.
        const QJsonValue voice = object.value(QStringLiteral("enhancedVoiceProfileId"));
        if (voice.isString()) {
            entry.enhancedVoiceProfileId = voice.toString();
        } else if (!voice.isUndefined() && !voice.isNull()) {
            typeError(QStringLiteral("languages[%1].enhancedVoiceProfileId must be a text").arg(i));
        }
        registry.entries.append(std::move(entry));
    }
    return registry;
}

const LanguageRegistry& LanguageRegistry::instance() {
    const auto& slot = registrySlot();
    if (!slot) {
        throw LanguageRegistryStateError();
    }
    return *slot;
}

bool LanguageRegistry::isLoaded() {
    return registrySlot() != nullptr;
}

// For example " EN_us " becomes "en-us".
QString LanguageRegistry::normalize(const QString& code) {
    return code.trimmed().toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
}

std::optional<QString> LanguageRegistry::familyForCode(const std::optional<QString>& code) {
    if (!code) {
        return std::nullopt;
    }
    const QString normalized = normalize(*code);
    if (normalized.isEmpty()) {
        return std::nullopt;
    }
    // Checked first because instance throws while nothing is loaded, and this method has to work
    // before loading too.
    if (isLoaded()) {
        if (auto entry = instance().lookup(normalized)) {
            return entry->family;
        }
    }
    return baseLanguageCode(normalized, QString());
}

std::optional<LanguageEntry> LanguageRegistry::lookup(const QString& code) const {
    const QString normalized = normalize(code);
    if (normalized.isEmpty()) {
        return std::nullopt;
    }
    for (const LanguageEntry& entry : entries) {
        // The aliases are compared as stored, so one written with capitals or "_" can never equal
        // a normalised code.
        if (entry.canonical.toLower() == normalized || entry.aliases.contains(normalized)) {
            return entry;
        }
    }
    return std::nullopt;
}

QString canonicalTargetLanguageCode(const LanguageRegistry& registry, const QString& code) {
    if (auto entry = registry.lookup(code)) {
        return entry->canonical;
    }
    // An unknown code is trimmed but keeps its case and underscores.
    return code.trimmed();
}

QString canonicalTargetLanguageCode(const QString& code) {
    return canonicalTargetLanguageCode(LanguageRegistry::instance(), code);
}

std::optional<QString> targetLanguageShortCodeForAccent(const QString& code) {
    if (auto entry = LanguageRegistry::instance().lookup(code)) {
        return entry->family;
    }
    return std::nullopt;
}

}  // namespace tarvello::app
