/*
 * Loads a table of words and their IPA per language once and answers lookups in it. bundled
 * decodes the resource on first use, and override normalises the word asked for before searching
 * the language's map. decode stores the file's words as they are written, so an entry can only be
 * found if its key is already in the form normalize returns.
 */
#include "phonetics/pronunciation_dictionary.hpp"

#include <nlohmann/json.hpp>

#include "foundation/resource_bundle.hpp"
#include "phonetics/unicode_text.hpp"

namespace tarvello::engine {
namespace {

bool isLetterOrApostrophe(const std::string& character) {
    if (character == "'" || character == "\u2019") return true;
    const std::u32string points = unicode::toCodePoints(character);
    return !points.empty() && unicode::isLetter(points.front());
}

}  // namespace

const PronunciationDictionary& PronunciationDictionary::bundled() {
    static const PronunciationDictionary dictionary = [] {
        const auto text = ResourceBundle::module().readText("pronunciation_overrides", "json");
        return text ? decode(*text) : PronunciationDictionary();
    }();
    return dictionary;
}

// All or nothing: one wrong type anywhere in the languages discards the whole dictionary, not just
// that entry. Entries are gathered in a local map, so a failure halfway leaves nothing behind.
PronunciationDictionary PronunciationDictionary::decode(std::string_view text) {
    try {
        const auto doc = nlohmann::json::parse(text);
        if (!doc.is_object()) return {};
        // A version may be absent or null; if present it must be an integer, but its value is not
        // compared with anything.
        if (const auto version = doc.find("version"); version != doc.end() && !version->is_null()) {
            if (!version->is_number_integer()) return {};
        }
        const auto languages = doc.find("languages");
        if (languages == doc.end() || languages->is_null()) return {};
        if (!languages->is_object()) return {};
        std::map<std::string, WordMap> byLanguage;
        for (const auto& [language, words] : languages->items()) {
            if (!words.is_object()) return {};
            auto& map = byLanguage[language];
            // get throws when the value is not a string, and the handler below turns that into an
            // empty dictionary.
            for (const auto& [word, ipa] : words.items()) map.emplace(word, ipa.get<std::string>());
        }
        return PronunciationDictionary(std::move(byLanguage));
    } catch (const std::exception&) {
        return {};
    }
}

// "«Rock-n-roll!»" gives "rock-n-roll": only the ends are cut, and inner characters stay.
std::string PronunciationDictionary::normalize(std::string_view word) {
    const std::string lowered = unicode::toLower(word);
    const auto characters = unicode::graphemeClusters(lowered);
    size_t first = 0;
    while (first < characters.size() && !isLetterOrApostrophe(characters[first])) ++first;
    // Without any letter or apostrophe, "123" stays "123" instead of becoming an empty key. Empty
    // input also returns here, which keeps size() - 1 below from wrapping around.
    if (first == characters.size()) return unicode::trimWhiteSpace(lowered);
    size_t last = characters.size() - 1;
    while (!isLetterOrApostrophe(characters[last])) --last;
    std::string key;
    for (size_t i = first; i <= last; ++i) key += characters[i];
    return key;
}

std::optional<std::string> PronunciationDictionary::override(std::string_view word,
                                                             const std::string& language) const {
    // The language must equal the key exactly; unlike the word, it is not normalised.
    const auto map = byLanguage.find(language);
    if (map == byLanguage.end() || map->second.empty()) return std::nullopt;
    const auto ipa = map->second.find(normalize(word));
    if (ipa == map->second.end()) return std::nullopt;
    return ipa->second;
}

bool PronunciationDictionary::isEmpty(const std::string& forLanguage) const {
    const auto map = byLanguage.find(forLanguage);
    return map == byLanguage.end() || map->second.empty();
}

}  // namespace tarvello::engine
