#pragma once

// The product variant this build ships: which features are on and which practice-language
// stages are offered. One small JSON asset, "assets/app_configs/<id>.json", chosen at build
// time by its id and loaded once at start-up.

#include <QByteArray>
#include <QFuture>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

namespace tarvello::app {

// A configuration id or file that breaks the asset's rules; the message says which.
class AppConfigFormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct AppConfig {
    QString id;
    bool defaultFeatureState = false;
    QSet<QString> languageStages;  // lower case; empty offers every language
    QMap<QString, bool> features;
    bool operator==(const AppConfig&) const = default;

    using AssetReader = std::function<QByteArray(const QString& path)>;

    // The built-in configuration every reader uses while none is loaded.
    static const AppConfig& builtInDefault();
    // The loaded configuration, or none before loading.
    static std::optional<AppConfig> current();
    // The loaded configuration, else the built-in one.
    static const AppConfig& effective();

    // Reads and parses the build's configuration once; later calls do nothing. A missing
    // asset, malformed JSON, a wrong JSON type or a format error fails the future and
    // leaves nothing loaded.
    static QFuture<void> ensureLoaded(const AssetReader& reader = bundledReader(),
                                      const QString& buildId = buildConfigId());
    // Throws AppConfigFormatError, or nlohmann's errors for malformed JSON and wrong types.
    static AppConfig parse(const QByteArray& json, const QString& requestedId);

    // The build-time id (TARVELLO_APP_CONFIG_ID, "standard" when unset), trimmed; empty gives
    // "standard"; anything outside [A-Za-z0-9_-] throws AppConfigFormatError.
    static QString normalizeConfigId(const QString& buildId = buildConfigId());
    static QString buildConfigId();
    // The configurations compiled into the App.
    static AssetReader bundledReader();

    bool isFeatureEnabled(const QString& feature) const;
    // Whether a registry language of this stage is offered.
    bool offersStage(const QString& stage) const;

    // Tests only: forget the loaded configuration.
    static void resetForTesting();
};

}  // namespace tarvello::app
