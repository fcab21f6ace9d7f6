#pragma once
// Word-level pronunciation overrides per language family, read once from
// pronunciation_overrides.json. Words are looked up by their normalised form.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tarvello::engine {

class PronunciationDictionary {
  public:
    using WordMap = std::map<std::string, std::string>;
    PronunciationDictionary() = default;
    explicit PronunciationDictionary(std::map<std::string, WordMap> byLanguage)
        : byLanguage(std::move(byLanguage)) {}

    // The built-in dictionary; empty when the resource is missing or does not decode.
    static const PronunciationDictionary& bundled();
    // The dictionary of an overrides file's text; empty on any decoding failure.
    static PronunciationDictionary decode(std::string_view json);

    // Lower-cased, outer characters other than letters and apostrophes cut off.
    static std::string normalize(std::string_view word);
    std::optional<std::string> override(std::string_view word, const std::string& language) const;
    bool isEmpty(const std::string& forLanguage) const;

    std::map<std::string, WordMap> byLanguage;
    bool operator==(const PronunciationDictionary&) const = default;
};

}  // namespace tarvello::engine
