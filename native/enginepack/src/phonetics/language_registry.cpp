/*
 * Resolves language codes against a table decoded from JSON. Most queries normalise the code,
 * search the entries in order and, when none matches, derive an answer from the code itself or use
 * a fixed default, so callers needn't handle a missing language. The registry functions forward to
 * one shared table that is built on first use, except for the English test, which looks at the
 * code alone.
 */
#include "phonetics/language_registry.hpp"

#include <mutex>

#include <nlohmann/json.hpp>

#include "foundation/resource_bundle.hpp"
#include "phonetics/unicode_text.hpp"

namespace tarvello::engine {
namespace {

// Stands in for a blank code in the queries that pass it to normalize, so they continue with a
// lookup of "en-us".
constexpr std::string_view kEmptyCode = "en-us";

// Every listed key is required with its type; .at() and get<> throw otherwise.
std::string requiredString(const nlohmann::json& object, const char* key) {
    return object.at(key).get<std::string>();
}

}  // namespace

// The defaults come from the member initialisers in the class, so a default-constructed table is
// already the fallback.
LanguageTable LanguageTable::builtInFallback() {
    return LanguageTable();
}

LanguageTable LanguageTable::decode(std::string_view json) {
    try {
        const auto doc = nlohmann::json::parse(json);
        LanguageTable table;
        const auto& fallback = doc.at("fallback");
        table.fallbackEspeak_ = requiredString(fallback, "espeak");
        table.fallbackAsr_ = requiredString(fallback, "asr");
        const auto& languages = doc.at("languages");
        // Iterating a JSON object would visit its values, so anything but an array is turned down
        // here. The fallback codes just read are dropped with it.
        if (!languages.is_array()) return builtInFallback();
        for (const auto& item : languages) {
            LanguageEntry entry;
            entry.canonical = requiredString(item, "canonical");
            entry.family = requiredString(item, "family");
            entry.espeak = requiredString(item, "espeak");
            entry.g2pProfileId = requiredString(item, "g2pProfileId");
            entry.asr = requiredString(item, "asr");
            entry.displayName = requiredString(item, "displayName");
            entry.defaultAccent = requiredString(item, "defaultAccent");
            entry.aliases = item.at("aliases").get<std::vector<std::string>>();
            table.languages_.push_back(std::move(entry));
        }
        return table;
    } catch (const std::exception&) {
        // A single bad entry disables the whole file, silently.
        return builtInFallback();
    }
}

// " pt_BR " becomes "pt-br". A code that is blank after trimming becomes ifEmpty, which is taken
// as given and not normalised itself.
std::string LanguageTable::normalize(std::string_view code, std::string_view ifEmpty) {
    std::string out = unicode::toLower(unicode::trimWhiteSpace(code));
    for (char& c : out) {
        if (c == '_') c = '-';
    }
    if (out.empty()) out = ifEmpty;
    return out;
}

std::string LanguageTable::firstSegment(std::string_view code) {
    // "pt-br" gives "pt". Without a hyphen find returns npos and the whole code is kept; a leading
    // hyphen gives an empty segment, which callers must handle.
    return std::string(code.substr(0, code.find('-')));
}

// The first match in table order wins, even if it is an alias and a later entry has the code as
// its canonical name. The pointer refers into languages_, so it must not outlive the table.
const LanguageEntry* LanguageTable::lookup(std::string_view normalizedCode) const {
    for (const auto& entry : languages_) {
        if (unicode::toLower(entry.canonical) == normalizedCode) return &entry;
        for (const auto& alias : entry.aliases) {
            // Aliases are compared as stored, unlike the canonical name, so the JSON must list
            // them lower-cased and with hyphens to be found.
            if (alias == normalizedCode) return &entry;
        }
    }
    return nullptr;
}

std::string LanguageTable::canonicalLocale(std::string_view code) const {
    std::string trimmed = unicode::trimWhiteSpace(code);
    if (const auto* entry = lookup(normalize(trimmed))) return entry->canonical;
    // An unlisted code keeps its own case and underscores: " xx_YY " gives "xx_YY". A blank one
    // stays empty unless an entry matches the empty code, as no default is passed to normalize
    // here.
    return trimmed;
}

std::string LanguageTable::family(std::string_view code) const {
    const std::string normalized = normalize(code, kEmptyCode);
    if (const auto* entry = lookup(normalized)) return entry->family;
    std::string segment = firstSegment(normalized);
    // Without an entry, "xx-yy" belongs to family "xx". The segment is empty only when the code
    // starts with a separator, as in "_yy".
    return segment.empty() ? "en" : segment;
}

std::string LanguageTable::espeakVoice(std::string_view code) const {
    const std::string normalized = normalize(code, kEmptyCode);
    if (const auto* entry = lookup(normalized)) return entry->espeak;
    std::string segment = firstSegment(normalized);
    // An unlisted language is tried under its own first segment as the voice name; fallbackEspeak_
    // serves only codes whose first segment is empty.
    return segment.empty() ? fallbackEspeak_ : segment;
}

std::string LanguageTable::defaultAccent(std::string_view code) const {
    if (const auto* entry = lookup(normalize(code, kEmptyCode))) return entry->defaultAccent;
    return "standard";
}

std::string LanguageTable::g2pProfileId(std::string_view code) const {
    const std::string normalized = normalize(code, kEmptyCode);
    if (const auto* entry = lookup(normalized)) return entry->g2pProfileId;
    // Keeps the region, unlike the family and voice fallbacks: an unlisted "xx_YY" gives
    // "espeak.xx-yy".
    return "espeak." + normalized;
}

std::string LanguageTable::asrCode(std::string_view code) const {
    const std::string normalized = normalize(code, kEmptyCode);
    if (const auto* entry = lookup(normalized)) return entry->asr;
    std::string segment = firstSegment(normalized);
    return segment.empty() ? fallbackAsr_ : segment;
}

const LanguageTable& LanguageRegistry::table() {
    // A local static is initialised once even when several threads arrive together, so the
    // returned reference can be shared. Later changes to the resource aren't picked up.
    static const LanguageTable table = [] {
        const auto text = ResourceBundle::module().readText("languages", "json");
        return text ? LanguageTable::decode(*text) : LanguageTable::builtInFallback();
    }();
    return table;
}

std::string LanguageRegistry::canonicalLocale(std::string_view code) {
    return table().canonicalLocale(code);
}
bool LanguageRegistry::isEnglish(std::string_view code) {
    // A blank code counts as English.
    return LanguageTable::normalize(code, "en").starts_with("en");
}
std::string LanguageRegistry::family(std::string_view code) {
    return table().family(code);
}
std::string LanguageRegistry::espeakVoice(std::string_view code) {
    return table().espeakVoice(code);
}
std::string LanguageRegistry::defaultAccent(std::string_view code) {
    return table().defaultAccent(code);
}
std::string LanguageRegistry::g2pProfileId(std::string_view code) {
    return table().g2pProfileId(code);
}
std::string LanguageRegistry::asrCode(std::string_view code) {
    return table().asrCode(code);
}

}  // namespace tarvello::engine
