/*
 * Loads the build's product variant once into a single process-wide slot and answers feature and
 * stage questions from it. ensureLoaded checks the id, fetches the JSON through a reader and
 * stores what parse accepts; a failure goes into the returned future and leaves the slot empty.
 * Until a load succeeds, effective falls back to the built-in configuration, so readers always
 * have one to ask.
 */
#include "services/config/app_config.hpp"

#include <QFile>
#include <QPromise>
#include <QRegularExpression>
#include <nlohmann/json.hpp>

#include <memory>

// Stays outside the namespaces because Q_INIT_RESOURCE declares a function that must be found at
// global scope. The static initialiser makes the registration run once, however often a reader is
// called.
static void initAppConfigAssets() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(app_config_assets);
        return true;
    }();
    (void)registered;
}

#ifndef TARVELLO_APP_CONFIG_ID
#define TARVELLO_APP_CONFIG_ID "standard"
#endif

namespace tarvello::app {
namespace {

std::optional<AppConfig>& slot() {
    static std::optional<AppConfig> loaded;
    return loaded;
}

QString quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Strings are taken without the quotes dump() would add; other values become their JSON text, so
// the number 3 gives "3".
QString textOf(const nlohmann::json& value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

}  // namespace

const AppConfig& AppConfig::builtInDefault() {
    // Stage names must be lower case here, because offersStage lowers its argument before the
    // lookup. A feature missing from the list is off through defaultFeatureState.
    static const AppConfig config{
        .id = QStringLiteral("standard"),
        .defaultFeatureState = false,
        .languageStages = {QStringLiteral("supported"), QStringLiteral("early"), QStringLiteral("limited")},
        .features = {{QStringLiteral("library.myPitch"), true},
                     {QStringLiteral("library.textbooks"), true},
                     {QStringLiteral("library.curriculum"), false},
                     {QStringLiteral("library.recommendedNow"), false},
                     {QStringLiteral("library.workbench"), false},
                     {QStringLiteral("errors.grammar"), false},
                     {QStringLiteral("soundCard.starterDrills"), false},
                     {QStringLiteral("review.copyJson"), false}},
    };
    return config;
}

std::optional<AppConfig> AppConfig::current() {
    return slot();
}

// The reference is not a snapshot: one taken before loading keeps naming the built-in
// configuration, and one into the slot ends with resetForTesting. current() returns a copy
// instead.
const AppConfig& AppConfig::effective() {
    return slot() ? *slot() : builtInDefault();
}

void AppConfig::resetForTesting() {
    slot().reset();
}

QString AppConfig::buildConfigId() {
    return QStringLiteral(TARVELLO_APP_CONFIG_ID);
}

QString AppConfig::normalizeConfigId(const QString& buildId) {
    const QString id = buildId.trimmed();
    if (id.isEmpty()) return QStringLiteral("standard");
    // The id becomes part of an asset path, so dots and slashes are refused. Trimming comes first:
    // " beta " passes as "beta", while "a b" throws.
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (!allowed.match(id).hasMatch())
        throw AppConfigFormatError(("Invalid app config id " + quoted(id) + ".").toStdString());
    return id;
}

AppConfig::AssetReader AppConfig::bundledReader() {
    return [](const QString& path) {
        // Must precede the open, which finds the asset only once its resources are registered.
        initAppConfigAssets();
        QFile file(QStringLiteral(":/") + path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("Asset not found: " + path.toStdString());
        return file.readAll();
    };
}

AppConfig AppConfig::parse(const QByteArray& text, const QString& requestedId) {
    const nlohmann::json root = nlohmann::json::parse(text.constBegin(), text.constEnd());
    if (!root.is_object()) throw AppConfigFormatError("App config must be a JSON object.");

    QString id;
    // A missing or null id falls through to the empty check below; an id of another type, such as
    // 5, throws nlohmann's type error here.
    if (root.contains("id") && !root["id"].is_null())
        id = QString::fromStdString(root["id"].get<std::string>());
    id = id.trimmed();
    if (id.isEmpty()) throw AppConfigFormatError("App config must declare a non-empty id.");
    // Case matters, so a file declaring "Standard" does not serve a request for "standard". This
    // catches an asset stored under another variant's name.
    if (id != requestedId)
        throw AppConfigFormatError(
            ("App config id " + quoted(id) + " does not match requested " + quoted(requestedId) + ".")
                .toStdString());

    // An explicit null counts as absent, so optional keys keep their defaults. The pointer refers
    // into root and is valid only while root lives.
    const auto member = [&root](const char* key) -> const nlohmann::json* {
        const auto it = root.find(key);
        return it == root.end() || it->is_null() ? nullptr : &*it;
    };
    const nlohmann::json* features = member("features");
    if (features && !features->is_object())
        throw AppConfigFormatError("App config \"features\" must be an object.");
    // These two are checked for type but not kept in the configuration.
    for (const char* key : {"label", "description"}) {
        if (const nlohmann::json* value = member(key); value && !value->is_string())
            throw AppConfigFormatError(std::string("App config \"") + key + "\" must be text.");
    }
    AppConfig config;
    config.id = id;
    if (const nlohmann::json* value = member("defaultFeatureState")) {
        if (!value->is_boolean())
            throw AppConfigFormatError("App config \"defaultFeatureState\" must be a boolean.");
        config.defaultFeatureState = value->get<bool>();
    }
    if (const nlohmann::json* stages = member("languageStages")) {
        if (!stages->is_array()) throw AppConfigFormatError("App config \"languageStages\" must be a list.");
        // Normalised as offersStage normalises its argument: " Early " is stored as "early", and
        // duplicates merge in the set.
        for (const nlohmann::json& stage : *stages)
            config.languageStages.insert(textOf(stage).trimmed().toLower());
    }
    if (features) {
        // Only a literal true switches a feature on. A value such as 1 or "true" is stored as
        // false, and being listed it overrides even a default of true.
        for (auto it = features->begin(); it != features->end(); ++it)
            config.features.insert(QString::fromStdString(it.key()), it->is_boolean() && it->get<bool>());
    }
    return config;
}

QFuture<void> AppConfig::ensureLoaded(const AssetReader& reader, const QString& buildId) {
    QPromise<void> promise;
    promise.start();
    // Only a success fills the slot, so a call after a failure tries again. Everything runs before
    // the function returns, and the future is already finished then.
    if (!slot()) {
        try {
            const QString id = normalizeConfigId(buildId);
            // The normalised id names the file and is also what the file must declare. The slot is
            // assigned only after parse returns, so a throw leaves it empty.
            slot() = parse(reader(QStringLiteral("assets/app_configs/") + id + QStringLiteral(".json")), id);
        } catch (...) {
            promise.setException(std::current_exception());
        }
    }
    promise.finish();
    return promise.future();
}

bool AppConfig::isFeatureEnabled(const QString& feature) const {
    const auto it = features.constFind(feature);
    return it == features.constEnd() ? defaultFeatureState : *it;
}

bool AppConfig::offersStage(const QString& stage) const {
    // An empty set means no restriction, not that nothing is offered.
    return languageStages.isEmpty() || languageStages.contains(stage.trimmed().toLower());
}

}  // namespace tarvello::app
