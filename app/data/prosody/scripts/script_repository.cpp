/*
 * Loads the practice scripts of a language from JSON assets and keeps them in a process-wide
 * cache. A language code is first mapped to its asset language, which names the files and is the
 * cache key. On a cache miss loadForLanguage reads the script file and then the diagnostic file,
 * passes both through parseScripts and decode, and stores the joined list. The work is done on the
 * calling thread, so the returned future is already finished.
 */
#include <QHash>
#include <QPromise>

#include "data/ipa_validation.hpp"
#include "data/prosody/bundle/prosody_asset_loader.hpp"
#include "data/prosody/japanese/japanese_readings.hpp"
#include "data/prosody/records/json_reading.hpp"
#include "data/prosody/scripts/bundled_script.hpp"

namespace tarvello::app {

namespace {
QString textOr(const nlohmann::json& object, const char* key, const QString& fallback) {
    return readText(object, key).value_or(fallback);
}

// The match is exact and case-sensitive; any other text, such as "Question", counts as no intent.
std::optional<QString> intonationIntentOf(const nlohmann::json& object) {
    const std::optional<QString> intent = readText(object, "intonation_intent");
    if (intent == QLatin1String("statement") || intent == QLatin1String("question") ||
        intent == QLatin1String("exclamation")) {
        return intent;
    }
    return std::nullopt;
}

QMap<QString, int> phonemeHitsOf(const nlohmann::json& object) {
    QMap<QString, int> hits;
    const nlohmann::json* members = jsonMember(object, "phoneme_hits");
    if (members == nullptr || !members->is_object()) {
        return hits;
    }
    for (auto it = members->begin(); it != members->end(); ++it) {
        const QString symbol = normalizePhonemeSymbol(QString::fromStdString(it.key()));
        if (it.value().is_number() && !symbol.isEmpty()) {
            // Adds instead of assigning because different keys can normalise to the same symbol:
            // counts of 3 and 2 then give 5.
            hits[symbol] += truncateToInt(it.value().get<double>());
        }
    }
    return hits;
}

// Reads id first, as it is also the fallback title and is passed to the Japanese analysis. The
// words must be ready before the Script is built, because its constructor settles them.
BundledScript decode(const nlohmann::json& object, const QString& fileLanguage) {
    const QString id = textOr(object, "id", QStringLiteral("unknown"));
    const QString title = textOr(object, "title", id);
    const QString body = textOr(object, "body", QString());
    const std::optional<QString> intent = intonationIntentOf(object);
    // Left empty for other languages, which makes the Script constructor split the body into
    // tokens itself.
    std::optional<QStringList> analysisWords;
    QStringList pronunciations;
    // The file's language decides, not the script's own "language".
    if (JapaneseReadings::supportsLanguage(fileLanguage)) {
        JapaneseAnalysisText analysis = JapaneseReadings::analyze(body, id);
        analysisWords = std::move(analysis.words);
        pronunciations = std::move(analysis.pronunciations);
    }
    BundledScript bundled(Script(id, body, title, intent, analysisWords, pronunciations), fileLanguage);
    bundled.language = textOr(object, "language", fileLanguage);
    // The member's current value is the fallback, so the defaults live only in BundledScript;
    // without "duration_sec_target", for example, 60 stays.
    bundled.type = textOr(object, "type", bundled.type);
    bundled.summary = textOr(object, "summary", bundled.summary);
    bundled.durationSecTarget =
        readTruncatedInt(object, "duration_sec_target").value_or(bundled.durationSecTarget);
    bundled.level = textOr(object, "level", bundled.level);
    bundled.source = textOr(object, "source", bundled.source);
    bundled.license = textOr(object, "license", bundled.license);
    bundled.status = textOr(object, "status", bundled.status);
    bundled.provenance = textOr(object, "provenance", bundled.provenance);
    bundled.attribution = textOr(object, "attribution", bundled.attribution);
    (void)readText(object, "source_url");  // read for its type, not kept
    // Only a JSON true sets the flag. A value of another type, such as 1 or "true", reads as false
    // and does not throw.
    const nlohmann::json* exerciseSafe = jsonMember(object, "exercise_safe");
    bundled.exerciseSafe = exerciseSafe != nullptr && exerciseSafe->is_boolean() && exerciseSafe->get<bool>();
    bundled.phonemeHits = phonemeHitsOf(object);
    return bundled;
}

// Returns a reference to the one static map, so an insert by a caller lasts until the process
// ends.
QHash<QString, QList<BundledScript>>& scriptCache() {
    static QHash<QString, QList<BundledScript>> cache;
    return cache;
}
}  // namespace

QList<BundledScript> ScriptRepository::parseScripts(const QByteArray& json, const QString& languageCode) {
    QList<BundledScript> scripts;
    if (json.trimmed().isEmpty()) {
        return scripts;
    }
    const nlohmann::json root = parseJsonOrDiscarded(json);
    if (root.is_discarded() || !root.is_object()) {
        return scripts;
    }
    const nlohmann::json* list = jsonMember(root, "scripts");
    if (list == nullptr || !list->is_array()) {
        return scripts;
    }
    // Truncation comes before the test, so a version of 0.5 becomes 0 and the file gives no
    // scripts.
    const std::optional<int> version = readTruncatedInt(root, "version");
    if (!version || *version <= 0) {
        return scripts;
    }
    // The file's own language wins over the requested code, and decode uses it to choose the
    // Japanese analysis.
    const QString fileLanguage = readText(root, "language").value_or(languageCode);
    for (const auto& element : *list) {
        if (element.is_object()) {
            scripts.append(decode(element, fileLanguage));
        }
    }
    return scripts;
}

QString ScriptRepository::scriptAssetLanguage(const QString& languageCode) {
    // Canonical form first, since the table is keyed by those spellings; a code not in the table
    // maps to its canonical self.
    const QString canonical = canonicalTargetLanguageCode(languageCode);
    static const QHash<QString, QString> shared{{QStringLiteral("en-GB"), QStringLiteral("en-US")},
                                                {QStringLiteral("en-AU"), QStringLiteral("en-US")},
                                                {QStringLiteral("de-AT"), QStringLiteral("de-DE")},
                                                {QStringLiteral("es-MX"), QStringLiteral("es-ES")}};
    return shared.value(canonical, canonical);
}

AssetLoader ScriptRepository::defaultLoader() {
    return prosodyAssetLoader();
}

QFuture<QList<BundledScript>> ScriptRepository::loadForLanguage(const QString& languageCode,
                                                                const AssetLoader& loader) {
    QPromise<QList<BundledScript>> promise;
    promise.start();
    try {
        const QString language = scriptAssetLanguage(languageCode);
        auto& cache = scriptCache();
        // Tests for the key, not for a non-empty list, so a language without scripts is not looked
        // up again. The loader is used only on a miss; passing another one for a cached language
        // changes nothing.
        if (!cache.contains(language)) {
            QByteArray text;
            bool found = true;
            try {
                text = loader(QStringLiteral("assets/scripts/scripts.") + language + QStringLiteral(".json"));
            } catch (const std::runtime_error&) {
                found = false;  // no scripts ship for this language
            }
            // Comes before parseScripts, which reaches JapaneseReadings::analyze through decode.
            if (found && JapaneseReadings::supportsLanguage(language)) {
                JapaneseReadings::ensureLoaded();
            }
            QList<BundledScript> scripts = found ? parseScripts(text, language) : QList<BundledScript>{};
            // The placement diagnostic is generated with the content banks, in a file of its own.
            try {
                // The append runs only once loading and parsing have returned, so a runtime_error
                // from either leaves the scripts gathered above untouched.
                scripts += parseScripts(loader(QStringLiteral("assets/diagnostic/diagnostic.") + language +
                                               QStringLiteral(".json")),
                                        language);
            } catch (const std::runtime_error&) {
                // no diagnostic for this language
            }
            // Not reached when an exception leaves the block, so a failed load is not cached and
            // the next call tries again.
            cache.insert(language, scripts);
        }
        promise.addResult(cache.value(language));
    } catch (...) {
        // The exception travels in the future and is rethrown when the caller asks for the result.
        promise.setException(std::current_exception());
    }
    // Runs after success and failure alike; a promise destroyed unfinished would leave the caller
    // a cancelled future.
    promise.finish();
    return promise.future();
}

}  // namespace tarvello::app
