/*
 * Brings expected and heard IPA tokens into a form in which accepted differences between them
 * vanish. decode() turns the JSON table into a config, compensationMaps() flattens the patterns of
 * one language family into lookup maps, and the token functions apply those maps. Table entries
 * and tokens are both brought to NFC, since the lookups compare bytes. With no table or an unknown
 * family the maps are empty, and tokens merely lose their compare marks.
 */
#include "phonetics/compensation_patterns.hpp"

#include <nlohmann/json.hpp>

#include "foundation/resource_bundle.hpp"
#include "phonetics/ipa_tokens.hpp"
#include "phonetics/unicode_text.hpp"

namespace tarvello::engine {
namespace {

using nlohmann::json;

// Throws on a value of the wrong type; absent or null is empty.
template <typename T>
T optionalMember(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return T{};
    return it->get<T>();
}

// Hands the value back so that a check can sit inside an expression; the exception ends in
// decode(), which catches it.
const json& requireObject(const json& value) {
    if (!value.is_object()) throw std::invalid_argument("object expected");
    return value;
}

CompensationPatternEntry decodePattern(const json& value) {
    requireObject(value);
    using Map = std::map<std::string, std::string>;
    using List = std::vector<std::string>;
    // Each member may be absent, but one of the wrong type throws and so voids the whole table.
    return CompensationPatternEntry{optionalMember<Map>(value, "equivalence"),
                                    optionalMember<Map>(value, "expected_unstressed_reduction"),
                                    optionalMember<Map>(value, "final_devoicing"),
                                    optionalMember<List>(value, "voiceless_triggers"),
                                    optionalMember<List>(value, "drop_tokens")};
}

// True for a list of lists of strings, including an empty one. A single element of another type,
// as in [["a"], 1], makes the whole value fail.
bool isGroups(const json& value) {
    if (!value.is_array()) return false;
    for (const auto& group : value) {
        if (!group.is_array()) return false;
        for (const auto& token : group) {
            if (!token.is_string()) return false;
        }
    }
    return true;
}

// Looks for the IPA primary (U+02C8) and secondary (U+02CC) stress marks as UTF-8 substrings, so a
// mark counts anywhere in the token.
bool hasStressMark(std::string_view token) {
    return token.find("\u02C8") != std::string_view::npos || token.find("\u02CC") != std::string_view::npos;
}

std::string strippedNfc(std::string_view token) {
    return unicode::nfc(stripCompareMarks(token));
}

// On the expected side a token written without stress takes its reduced form.
std::string reducedForm(const LanguageCompensation& maps, std::string_view token, const std::string& stripped,
                        bool isExpected) {
    // The stress test needs the token as written, while the lookup uses its stripped form.
    if (isExpected && !hasStressMark(token)) {
        if (const auto it = maps.expectedUnstressedReduction.find(stripped);
            it != maps.expectedUnstressedReduction.end()) {
            return it->second;
        }
    }
    return stripped;
}

}  // namespace

// All or nothing: text that doesn't parse or a wrong type in a required place gives an empty
// config, never a half-filled one. Missing or null "languages" and "protected_contrasts" are fine
// and leave their part empty.
CompensationPatternConfig CompensationPatternConfig::decode(std::string_view text) {
    try {
        const json doc = json::parse(text);
        requireObject(doc);
        CompensationPatternConfig config;
        if (const auto languages = doc.find("languages"); languages != doc.end() && !languages->is_null()) {
            for (const auto& [family, language] : requireObject(*languages).items()) {
                const auto patterns = requireObject(language).find("patterns");
                // A language without patterns voids the whole table, including languages already
                // read.
                if (patterns == language.end() || patterns->is_null()) return {};
                CompensationLanguageConfig languageConfig;
                for (const auto& [name, pattern] : requireObject(*patterns).items()) {
                    languageConfig.patterns.emplace(name, decodePattern(pattern));
                }
                config.languages.emplace(family, std::move(languageConfig));
            }
        }
        if (const auto contrasts = doc.find("protected_contrasts");
            contrasts != doc.end() && !contrasts->is_null()) {
            for (const auto& [family, value] : requireObject(*contrasts).items()) {
                // Anything but a list of groups is a note: accepted and ignored.
                if (isGroups(value)) {
                    config.protectedContrasts.emplace(family,
                                                      value.get<std::vector<std::vector<std::string>>>());
                }
            }
        }
        return config;
    } catch (const std::exception&) {
        return {};
    }
}

// Decoded on first use and kept for the life of the process; the initialisation of a local static
// is thread-safe. Later changes to the file are not seen.
const CompensationPatternConfig& CompensationPatternConfig::shared() {
    static const CompensationPatternConfig config = [] {
        const auto text = ResourceBundle::module().readText("calibration_compensation_patterns", "json");
        return text ? decode(*text) : CompensationPatternConfig{};
    }();
    return config;
}

// Takes the first non-empty part of a language code in lower case: "en-US" gives "en" and
// "--pt-BR" gives "pt". No code, an empty one or one of hyphens alone gives "", which then serves
// as the family name.
std::string compareFamily(const std::optional<std::string>& languageCode) {
    if (!languageCode) return "";
    const std::string& code = *languageCode;
    size_t start = 0;
    while (start < code.size() && code[start] == '-') ++start;
    if (start == code.size()) return "";
    // Without a further hyphen find() returns npos, and substr() cuts the huge length down to the
    // rest of the string.
    const std::string piece = code.substr(start, code.find('-', start) - start);
    // Trim blanks (category Zs and the tab); line breaks stay.
    std::u32string points = unicode::toCodePoints(piece);
    auto isBlank = [](char32_t c) { return c == U'\t' || unicode::isSpaceSeparator(c); };
    size_t begin = 0;
    size_t end = points.size();
    while (begin < end && isBlank(points[begin])) ++begin;
    while (end > begin && isBlank(points[end - 1])) --end;
    return unicode::toLower(unicode::fromCodePoints(std::u32string_view(points).substr(begin, end - begin)));
}

LanguageCompensation compensationMaps(std::string_view family) {
    return compensationMaps(CompensationPatternConfig::shared(), family);
}

// Merges the patterns of one family into a single set of maps. The protected tokens come last, so
// that no pattern can bring back an entry they remove.
LanguageCompensation compensationMaps(const CompensationPatternConfig& config, std::string_view family) {
    LanguageCompensation maps;
    const auto language = config.languages.find(std::string(family));
    if (language == config.languages.end()) return maps;
    // std::map walks pattern names in byte order, which for UTF-8 is code-point order:
    // a later pattern's value wins.
    auto merge = [](auto& into, const std::map<std::string, std::string>& from) {
        // A letter may be written as one code point or as a base with a combining mark; c with
        // U+0327 and U+00E7 both end up as U+00E7. Without this, equal-looking keys would miss
        // their tokens.
        for (const auto& [key, value] : from) into[unicode::nfc(key)] = unicode::nfc(value);
    };
    for (const auto& [name, pattern] : language->second.patterns) {
        merge(maps.equivalence, pattern.equivalence);
        merge(maps.expectedUnstressedReduction, pattern.expectedUnstressedReduction);
        merge(maps.finalDevoicing, pattern.finalDevoicing);
        for (const auto& token : pattern.voicelessTriggers)
            maps.voicelessTriggers.insert(unicode::nfc(token));
        for (const auto& token : pattern.dropTokens) maps.dropTokens.insert(unicode::nfc(token));
    }
    if (const auto groups = config.protectedContrasts.find(std::string(family));
        groups != config.protectedContrasts.end()) {
        for (const auto& group : groups->second) {
            // Removes the entry that would rewrite a protected token. Entries of other tokens that
            // map to it remain, as do its reduction and final devoicing.
            for (const auto& token : group) maps.equivalence.erase(unicode::nfc(token));
        }
    }
    return maps;
}

// The order is strip, reduce, drop, then replace. Drop entries are therefore matched against the
// reduced form, and a token on the drop list vanishes even if it has an equivalent.
std::optional<std::string> compareToken(const LanguageCompensation& maps, std::string_view token,
                                        bool isExpected) {
    std::string t = reducedForm(maps, token, strippedNfc(token), isExpected);
    if (maps.dropTokens.contains(t)) return std::nullopt;
    // One lookup, not a chain: with a -> b and b -> c, the token a becomes b.
    if (const auto it = maps.equivalence.find(t); it != maps.equivalence.end()) return it->second;
    return t;
}

std::vector<std::string> normalizeCompareTokens(const std::vector<std::string>& tokens,
                                                const std::optional<std::string>& languageCode,
                                                bool isExpected) {
    return normalizeCompareTokens(compensationMaps(compareFamily(languageCode)), tokens, isExpected);
}

// Maps the tokens one by one, then devoices by position. Dropped tokens are gone by then, so the
// last token and the neighbours are those of the remaining list.
std::vector<std::string> normalizeCompareTokens(const LanguageCompensation& maps,
                                                const std::vector<std::string>& tokens, bool isExpected) {
    std::vector<std::string> result;
    result.reserve(tokens.size());
    for (const auto& token : tokens)
        if (auto t = compareToken(maps, token, isExpected)) result.push_back(std::move(*t));
    if (!maps.finalDevoicing.empty() && !result.empty()) {
        auto devoice = [&](std::string& t) {
            if (const auto it = maps.finalDevoicing.find(t); it != maps.finalDevoicing.end()) t = it->second;
        };
        // The last token goes first, so its new form counts for the one before it. With d -> t, z
        // -> s and s as a trigger, [d, z] becomes [d, s] and then [t, s].
        devoice(result.back());
        // Moving left to right, an inner token sees its right neighbour before that one is
        // devoiced, apart from the last token, which is already done. `i + 1 < size` keeps the
        // neighbour in range.
        for (size_t i = 0; i + 1 < result.size(); ++i) {
            if (maps.voicelessTriggers.contains(result[i + 1])) devoice(result[i]);
        }
    }
    return result;
}

std::vector<std::string> plainCompareTokens(const std::vector<std::string>& tokens,
                                            const std::optional<std::string>& languageCode, bool isExpected) {
    return plainCompareTokens(compensationMaps(compareFamily(languageCode)), tokens, isExpected);
}

// Keeps the stripped tokens without reduction, equivalence or devoicing, but drops the same ones
// as normalizeCompareTokens(). For equal arguments both results have the same length, and an index
// means the same token in each.
std::vector<std::string> plainCompareTokens(const LanguageCompensation& maps,
                                            const std::vector<std::string>& tokens, bool isExpected) {
    std::vector<std::string> result;
    result.reserve(tokens.size());
    for (const auto& token : tokens) {
        std::string t = strippedNfc(token);
        // The drop test uses the reduced form, as compareToken() does; testing `t` itself could
        // leave the two lists out of step.
        if (!maps.dropTokens.contains(reducedForm(maps, token, t, isExpected)))
            result.push_back(std::move(t));
    }
    return result;
}

}  // namespace tarvello::engine
