/*
 * Keeps one fixed list of language codes, built on first use, and tests membership by exact
 * comparison: "en" is found, while "EN" and "en-US" are not.
 */
#include "synthesis_routes/supertonic_languages.hpp"

#include <algorithm>

namespace tarvello::engine::SupertonicLanguages {

const std::vector<std::string>& all() {
    static const std::vector<std::string> languages = {
        "en", "ko", "ja", "ar", "bg", "cs", "da", "de", "el", "es", "et", "fi", "fr", "hi", "hr", "hu",
        "id", "it", "lt", "lv", "nl", "pl", "pt", "ro", "ru", "sk", "sl", "sv", "tr", "uk", "vi", "na"};
    return languages;
}

bool contains(const std::string& primaryLanguage) {
    const auto& languages = all();
    return std::find(languages.begin(), languages.end(), primaryLanguage) != languages.end();
}

}  // namespace tarvello::engine::SupertonicLanguages
