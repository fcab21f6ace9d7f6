#pragma once
// Turns a caller's locale code and optional accent into the PronunciationTarget
// that phonemisation and speech synthesis work with. Never fails.

#include <optional>
#include <string>
#include <string_view>

#include "wire/synthesis_records.hpp"

namespace tarvello::engine {

class PronunciationTargetResolver {
  public:
    static PronunciationTarget resolve(std::string_view locale,
                                       const std::optional<std::string>& accent = std::nullopt);
    // Trimmed and lower-cased; en-US business accents are General American; none gives the table's default.
    static std::string normalizeAccent(const std::optional<std::string>& accent,
                                       const std::string& canonicalLocale);
};

}  // namespace tarvello::engine
