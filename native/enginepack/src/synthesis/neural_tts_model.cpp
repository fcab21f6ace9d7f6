/*
 * Decides whether a request goes to a neural model, to a fallback with a reason, or to the system
 * voices. The route first reads the model from the requested id, then compares the locale's
 * primary language with the model's list, and last looks for the folder. The first check that
 * fails settles the outcome. The language lists are constant tables shared by all callers.
 */
#include "synthesis/neural_tts_model.hpp"

#include <algorithm>
#include <filesystem>

#include "phonetics/unicode_text.hpp"

namespace tarvello::engine {

namespace {

// The result is a view into the caller's text, so that text must outlive it. Line breaks are not
// trimmed, and a blank text gives an empty view.
std::string_view trimSpacesAndTabs(std::string_view text) {
    const auto begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return {};
    const auto end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

// substr shortens itself to the text, so a text shorter than the prefix compares unequal without a
// length test.
bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

const char* NeuralTtsModels::rawValue(NeuralTtsModel model) {
    switch (model) {
        case NeuralTtsModel::kokoro:
            return "kokoro";
        case NeuralTtsModel::piper:
            return "piper";
        case NeuralTtsModel::supertonic:
            return "supertonic";
    }
    return "";
}

std::optional<NeuralTtsModel> NeuralTtsModels::fromRawValue(std::string_view raw) {
    // Comparing with rawValue keeps both directions on one spelling. Case and surrounding spaces
    // count here, unlike in from().
    for (NeuralTtsModel m : {NeuralTtsModel::kokoro, NeuralTtsModel::piper, NeuralTtsModel::supertonic})
        if (raw == rawValue(m)) return m;
    return std::nullopt;
}

std::optional<NeuralTtsModel> NeuralTtsModels::from(const std::optional<std::string>& modelId) {
    if (!modelId) return std::nullopt;
    const std::string id = unicode::toLower(unicode::trimWhiteSpace(*modelId));
    if (id.empty()) return std::nullopt;
    if (startsWith(id, "kokoro")) return NeuralTtsModel::kokoro;
    if (startsWith(id, "piper")) return NeuralTtsModel::piper;
    // Supertonic needs the whole word or the longer prefix: "tts.supertonic.3" matches,
    // "supertonic-3" does not.
    if (id == "supertonic" || startsWith(id, "tts.supertonic")) return NeuralTtsModel::supertonic;
    return std::nullopt;
}

std::string NeuralTtsModels::primaryLanguage(std::string_view locale) {
    const std::string text = unicode::toLower(std::string(trimSpacesAndTabs(locale)));
    // "en-US" gives "en" and "zh_Hant" gives "zh". Without a separator the search returns npos and
    // the whole text is kept.
    return text.substr(0, text.find_first_of("-_"));
}

const std::vector<std::string>& NeuralTtsModels::languages(NeuralTtsModel model) {
    // The lists are built on the first call and live until the program ends, so the returned
    // reference can be kept.
    static const std::vector<std::string> kokoro = {"en", "es", "fr", "it", "pt", "hi", "ja", "zh"};
    static const std::vector<std::string> piper = {"cs", "da", "de", "el", "en", "es", "fi", "fr",
                                                   "hu", "it", "lv", "nb", "nl", "no", "pl", "pt",
                                                   "ro", "ru", "sk", "sl", "sv", "tr", "uk", "zh"};
    // The tags Supertonic is addressed with; "na" is its tag for text of no language.
    static const std::vector<std::string> supertonic = {
        "en", "ko", "ja", "ar", "bg", "cs", "da", "de", "el", "es", "et", "fi", "fr", "hi", "hr", "hu",
        "id", "it", "lt", "lv", "nl", "pl", "pt", "ro", "ru", "sk", "sl", "sv", "tr", "uk", "vi", "na"};
    switch (model) {
        case NeuralTtsModel::kokoro:
            return kokoro;
        case NeuralTtsModel::piper:
            return piper;
        case NeuralTtsModel::supertonic:
            return supertonic;
    }
    return supertonic;
}

NeuralTtsRoute NeuralTtsRoute::resolve(const std::optional<std::string>& requestedModelId,
                                       const PronunciationTarget& target,
                                       const std::optional<std::string>& modelDir) {
    const std::optional<NeuralTtsModel> model = NeuralTtsModels::from(requestedModelId);
    // No id, a blank id and an unknown id are not failures: they mean the system voices, without a
    // reason.
    if (!model) return system();
    const auto& served = NeuralTtsModels::languages(*model);
    // Language comes before the folder, so Kokoro with "de-DE" reports "language_unsupported" even
    // when nothing is downloaded. An empty locale is in no list and ends here too.
    if (std::find(served.begin(), served.end(), NeuralTtsModels::primaryLanguage(target.locale)) ==
        served.end())
        return fallback("language_unsupported");
    if (modelDir) {
        const std::string_view dir = trimSpacesAndTabs(*modelDir);
        std::error_code error;
        // With the error_code overload a path that cannot be examined counts as absent instead of
        // throwing, and the request falls back.
        if (!dir.empty() && std::filesystem::exists(std::filesystem::path(std::string(dir)), error))
            return neural(*model);
    }
    return fallback("model_not_downloaded");
}

}  // namespace tarvello::engine
