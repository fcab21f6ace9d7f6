#pragma once
// The engine's one table of supported languages: any language code a caller
// holds (en-US, pt_BR, " DE ") resolves to its canonical locale, family, eSpeak
// voice, recogniser code, default accent and G2P profile. Lookups never fail:
// a code without an entry, or a missing or broken languages.json, falls back
// per operation.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvello::engine {

struct LanguageEntry {
    std::string canonical;
    std::string family;
    std::string espeak;
    std::string g2pProfileId;
    std::string asr;
    std::string displayName;
    std::string defaultAccent;
    std::vector<std::string> aliases;
    bool operator==(const LanguageEntry&) const = default;
};

// One decoded table; LanguageRegistry serves the process-wide one.
class LanguageTable {
  public:
    // The table of a languages.json text; any decoding failure gives the
    // built-in fallback table (voice "en-us", recogniser "en", no languages).
    static LanguageTable decode(std::string_view json);
    static LanguageTable builtInFallback();

    std::string canonicalLocale(std::string_view code) const;
    std::string family(std::string_view code) const;
    std::string espeakVoice(std::string_view code) const;
    std::string defaultAccent(std::string_view code) const;
    std::string g2pProfileId(std::string_view code) const;
    std::string asrCode(std::string_view code) const;

    const std::vector<LanguageEntry>& languages() const { return languages_; }
    const std::string& fallbackEspeak() const { return fallbackEspeak_; }
    const std::string& fallbackAsr() const { return fallbackAsr_; }

    // Trimmed, lower-cased, "_" made "-"; optionally an empty result becomes `ifEmpty`.
    static std::string normalize(std::string_view code, std::string_view ifEmpty = {});
    static std::string firstSegment(std::string_view code);
    const LanguageEntry* lookup(std::string_view normalizedCode) const;

  private:
    std::string fallbackEspeak_ = "en-us";
    std::string fallbackAsr_ = "en";
    std::vector<LanguageEntry> languages_;
};

class LanguageRegistry {
  public:
    static std::string canonicalLocale(std::string_view code);
    static bool isEnglish(std::string_view code);
    static std::string family(std::string_view code);
    static std::string espeakVoice(std::string_view code);
    static std::string defaultAccent(std::string_view code);
    static std::string g2pProfileId(std::string_view code);
    static std::string asrCode(std::string_view code);

    // The process-wide table, read once from the resource bundle's languages.json.
    static const LanguageTable& table();
};

}  // namespace tarvello::engine
