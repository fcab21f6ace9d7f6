/*
 * Builds a pronunciation target from a locale and an optional accent. The locale is made canonical
 * first, because both the accent rules and the profile lookup depend on that form.
 */
#include "phonetics/pronunciation_target_resolver.hpp"

#include "phonetics/language_registry.hpp"
#include "phonetics/unicode_text.hpp"

namespace tarvello::engine {

PronunciationTarget PronunciationTargetResolver::resolve(std::string_view locale,
                                                         const std::optional<std::string>& accent) {
    std::string canonical = LanguageRegistry::canonicalLocale(locale);
    std::string normalizedAccent = normalizeAccent(accent, canonical);
    std::string profile = LanguageRegistry::g2pProfileId(canonical);
    // `canonical` is moved only now, after both lookups have read it.
    return PronunciationTarget{std::move(canonical), std::move(normalizedAccent), std::move(profile)};
}

std::string PronunciationTargetResolver::normalizeAccent(const std::optional<std::string>& accent,
                                                         const std::string& canonicalLocale) {
    const std::optional<std::string> normalized =
        accent ? std::optional<std::string>(unicode::toLower(unicode::trimWhiteSpace(*accent)))
               : std::nullopt;
    // " Wall-Street " gives "ga" for en-US, but stays "wall-street" for any other locale.
    if (canonicalLocale == "en-US" && normalized &&
        (*normalized == "business-us" || *normalized == "wall-street" || *normalized == "wallstreet")) {
        return "ga";
    }
    // An accent of white space alone is empty after trimming and gets the default, just like a
    // missing one.
    if (normalized && !normalized->empty()) return *normalized;
    return LanguageRegistry::defaultAccent(canonicalLocale);
}

}  // namespace tarvello::engine
