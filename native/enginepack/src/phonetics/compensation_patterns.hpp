#pragma once
// Per-language compensation patterns (calibration_compensation_patterns.json)
// and the comparison forms of one word's tokens built from them, for the
// expected side and for the heard side.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tarvello::engine {

struct CompensationPatternEntry {
    std::map<std::string, std::string> equivalence;
    std::map<std::string, std::string> expectedUnstressedReduction;
    std::map<std::string, std::string> finalDevoicing;
    std::vector<std::string> voicelessTriggers;
    std::vector<std::string> dropTokens;
    bool operator==(const CompensationPatternEntry&) const = default;
};

struct CompensationLanguageConfig {
    std::map<std::string, CompensationPatternEntry> patterns;  // by name, in code-point order
    bool operator==(const CompensationLanguageConfig&) const = default;
};

struct CompensationPatternConfig {
    std::map<std::string, CompensationLanguageConfig> languages;
    std::map<std::string, std::vector<std::vector<std::string>>> protectedContrasts;
    bool operator==(const CompensationPatternConfig&) const = default;

    // The configuration of a file's text; any format error gives the empty configuration.
    static CompensationPatternConfig decode(std::string_view json);
    // The process-wide configuration, read once from the resource bundle.
    static const CompensationPatternConfig& shared();
};

// The merged patterns of one family. Tokens are kept in NFC, so that lookups
// compare under canonical equivalence.
struct LanguageCompensation {
    std::unordered_map<std::string, std::string> equivalence;
    std::unordered_map<std::string, std::string> expectedUnstressedReduction;
    std::unordered_map<std::string, std::string> finalDevoicing;
    std::unordered_set<std::string> voicelessTriggers;
    std::unordered_set<std::string> dropTokens;
};

// The lower-cased primary subtag ("en" for "en-US"); empty for none.
std::string compareFamily(const std::optional<std::string>& languageCode);

LanguageCompensation compensationMaps(std::string_view family);
LanguageCompensation compensationMaps(const CompensationPatternConfig& config, std::string_view family);

// One token's comparison form, in NFC: marks stripped, the unstressed reduction (expected side)
// and the equivalence applied; none for a drop token. No final devoicing, which asks where the
// token stands in its word.
std::optional<std::string> compareToken(const LanguageCompensation& maps, std::string_view token,
                                        bool isExpected);

// Marks stripped, unstressed reduction (expected side), drop tokens, equivalence
// and final devoicing applied. Returned tokens are in NFC.
std::vector<std::string> normalizeCompareTokens(const std::vector<std::string>& tokens,
                                                const std::optional<std::string>& languageCode,
                                                bool isExpected);
std::vector<std::string> normalizeCompareTokens(const LanguageCompensation& maps,
                                                const std::vector<std::string>& tokens, bool isExpected);

// Marks stripped and drop tokens removed, tokens otherwise unmapped.
std::vector<std::string> plainCompareTokens(const std::vector<std::string>& tokens,
                                            const std::optional<std::string>& languageCode, bool isExpected);
std::vector<std::string> plainCompareTokens(const LanguageCompensation& maps,
                                            const std::vector<std::string>& tokens, bool isExpected);

}  // namespace tarvello::engine
