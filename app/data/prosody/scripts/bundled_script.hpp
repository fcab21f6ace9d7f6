#pragma once
// The practice scripts shipped with the App, with their catalogue metadata, per language.

#include <QByteArray>
#include <QFuture>
#include <QMap>
#include <QString>

#include "data/language_registry.hpp"
#include "data/prosody/scripts/script.hpp"

namespace tarvello::app {

// A shipped practice script with its catalogue metadata.
struct BundledScript {
    BundledScript(Script script, QString language)
        : script(std::move(script)), language(std::move(language)) {}

    Script script;
    QString language;
    QString type = QStringLiteral("reading");
    QString summary;
    int durationSecTarget = 60;
    QString level = QStringLiteral("B2");
    QString source = QStringLiteral("Tarvello library");
    QString license = QStringLiteral("Proprietary app content");
    QString status = QStringLiteral("production");
    QString provenance = QStringLiteral("founder");
    QString attribution;
    bool exerciseSafe = false;
    QMap<QString, int> phonemeHits;  // normalised phoneme symbol → count
    bool operator==(const BundledScript&) const = default;
};

class ScriptRepository {
  public:
    // The scripts of one asset text; empty for a blank or malformed file or a missing or
    // non-positive version. A member of the wrong JSON type raises JsonTypeError.
    static QList<BundledScript> parseScripts(const QByteArray& json, const QString& languageCode);

    // The shipped scripts of a language, read once per asset language and cached; a
    // missing asset gives (and caches) no scripts, other failures reach the caller.
    static QFuture<QList<BundledScript>> loadForLanguage(const QString& languageCode,
                                                         const AssetLoader& loader = defaultLoader());

    // "en-GB" and "en-AU" read as "en-US", "de-AT" as "de-DE", "es-MX" as "es-ES".
    static QString scriptAssetLanguage(const QString& languageCode);

    static AssetLoader defaultLoader();
};

}  // namespace tarvello::app
