/*
 * Decides whether a take gets a tone analysis and produces the JSON for it. The language is
 * checked first, then the text, and only a Mandarin take with Han script reaches the analyzer that
 * the caller passes in. Where the analysis cannot be had, a small object with the reason takes its
 * place.
 */
#include "engine/takes/tone_analysis_json.hpp"

#include <QList>
#include <QString>

#include "data/language_registry.hpp"
#include "tarvello_mandarin_readings/han_script.hpp"

namespace tarvello::app {
namespace {

// The keys keep the order written here, because ordered_json does not sort them.
nlohmann::ordered_json unavailable(const char* reason) {
    return {{"version", 1}, {"targets_version", 1}, {"observe_only", true}, {"unavailable_reason", reason}};
}

}  // namespace

bool containsHanScript(const std::string& text) {
    return mandarin::containsHanScript(QString::fromStdString(text));
}

bool isMandarinTargetLanguage(const std::optional<std::string>& languageCode) {
    if (!languageCode) return false;
    const QString code = LanguageRegistry::normalize(QString::fromStdString(*languageCode));
    if (code.isEmpty()) return false;
    // Once the registry is loaded and knows the code, its family and accent decide alone; the
    // fixed list below serves for an unloaded registry or a code it does not know.
    if (LanguageRegistry::isLoaded())
        if (const auto entry = LanguageRegistry::instance().lookup(code))
            return entry->family == QLatin1String("zh") && entry->defaultAccent == QLatin1String("mandarin");
    static const QStringList mandarin{"zh", "zh-cn", "zh-hans", "zh-tw", "zh-hant", "cmn", "mandarin"};
    return mandarin.contains(code);
}

std::optional<nlohmann::ordered_json> computeToneAnalysisJson(const std::optional<std::string>& expectedText,
                                                              const std::string& languageCode,
                                                              const TakeAnalysisFields& result,
                                                              const ToneAnalyzer& analyzer) {
    if (!isMandarinTargetLanguage(languageCode)) return std::nullopt;
    if (!expectedText || !containsHanScript(*expectedText)) return unavailable("no_capability");
    // Stays none when the take has no recording quality, and the analyzer is told so.
    std::optional<std::string> label;
    if (result.recordingQuality) label = recordingQualityLabel(*result.recordingQuality);
    std::optional<nlohmann::ordered_json> analysis;
    // Calling an empty std::function would throw, so a missing analyzer is treated like one
    // without targets.
    if (analyzer) analysis = analyzer(result, languageCode, *expectedText, label);
    // Without the lexicon there are no tone targets; the take is stored all the same.
    return analysis ? *analysis : unavailable("no_targets");
}

}  // namespace tarvello::app
