/*
 * Chooses the route for a locale and persona in two stages: a stored route that is usable wins,
 * otherwise one is built from the language defaults. When neither works, the stored route, if
 * there is one, is still returned beside the reason, so callers must ask mayRender and not just
 * look for a route. verifyStyleAsset is a separate step that resolve does not run.
 */
#include "synthesis_routes/accent_route_resolution.hpp"

#include <algorithm>
#include <filesystem>

#include "audio/sha256.hpp"
#include "phonetics/language_registry.hpp"
#include "synthesis/neural_tts_model.hpp"

namespace tarvello::engine::TtsAccentRouteRegistry {

namespace fs = std::filesystem;

namespace {

// Pieces joined by appending (GCC 12 misreports chained operator+ under -O3).
std::string joined(std::initializer_list<std::string_view> pieces) {
    std::string out;
    for (const auto piece : pieces) out.append(piece);
    return out;
}

// The fields are compared again because a route is filed under its key text, which may disagree
// with them. Certified routes also need dynamicText; experimental ones need only
// allowExperimental. Any other status, "language_default" included, is refused.
bool usable(const Route& route, const std::string& locale, const std::string& personaId,
            bool allowExperimental) {
    if (route.locale != locale || route.personaId != personaId) return false;
    if (route.certificationStatus == "certified" && route.permissions.dynamicText) return true;
    return allowExperimental && route.certificationStatus == "experimental";
}

bool modelServes(NeuralTtsModel model, const std::string& language) {
    const auto& languages = NeuralTtsModels::languages(model);
    return std::find(languages.begin(), languages.end(), language) != languages.end();
}

// The key has the stored form, such as "it-IT|male-1", but the id ends in ".language-default",
// which sets a built route apart.
Route defaultRoute(const std::string& locale, const std::string& personaId, const std::string& backend,
                   const std::string& artifactId, std::optional<std::string> styleId) {
    const std::string languageDefault = "language-default";
    return Route{.key = joined({locale, "|", personaId}),
                 .routeId = joined({locale, ".", personaId, ".", languageDefault}),
                 .routeVersion = std::string(1, '1'),
                 .locale = locale,
                 .personaId = personaId,
                 .backend = backend,
                 .backendRevision = languageDefault,
                 .artifactId = artifactId,
                 .styleId = std::move(styleId),
                 .styleSha256 = std::nullopt,
                 .voiceId = std::nullopt,
                 .certificationStatus = Route::languageDefaultStatus,
                 .certificationVersion = languageDefault,
                 .certificationReportId = std::nullopt,
                 .permissions = {true, true}};
}

fs::path normalised(const fs::path& path) {
    return fs::absolute(path).lexically_normal();
}

}  // namespace

std::optional<Route> languageDefaultRoute(const std::string& locale, const std::string& personaId,
                                          const std::optional<LanguageDefaults>& defaults) {
    if (!defaults) return std::nullopt;
    const auto& gated = defaults->accentGatedLocales;
    // Gating comes first, so a gated locale gets no default even when it has a locale backend.
    if (std::find(gated.begin(), gated.end(), locale) != gated.end()) return std::nullopt;
    const std::string language = NeuralTtsModels::primaryLanguage(locale);
    // A locale's own backend is final: if it names no model, or one that does not serve the
    // language, there is no fall back to the persona styles. Its routes carry no style.
    if (const auto entry = defaults->localeBackends.find(locale); entry != defaults->localeBackends.end()) {
        const auto model = NeuralTtsModels::from(entry->second.backend);
        if (!model || !modelServes(*model, language)) return std::nullopt;
        return defaultRoute(locale, personaId, entry->second.backend, entry->second.artifactId, std::nullopt);
    }
    if (defaults->backend != "supertonic") return std::nullopt;
    const auto style = defaults->personaStyles.find(personaId);
    if (style == defaults->personaStyles.end()) return std::nullopt;
    // "na" is refused on this path only; a locale backend entry for "na" can still yield a route.
    if (!modelServes(NeuralTtsModel::supertonic, language) || language == "na") return std::nullopt;
    return defaultRoute(locale, personaId, defaults->backend, defaults->artifactId, style->second);
}

Resolution resolve(const std::string& locale, const std::optional<std::string>& personaId,
                   const RouteIndex* routes, const std::optional<LanguageDefaults>& languageDefaults,
                   bool allowExperimental) {
    if (!personaId || personaId->empty()) return {std::nullopt, "persona_missing"};
    const std::string canonical = LanguageRegistry::canonicalLocale(locale);
    const RouteIndex& table = routes ? *routes : resourceRouteIndex();
    // Given routes without given defaults mean no defaults at all, so the engine's own never mix
    // with a caller's table.
    const std::optional<LanguageDefaults> defaults =
        routes || languageDefaults ? languageDefaults : resourceContract().languageDefaults;

    Resolution resolution{std::nullopt, "accent_not_certified"};
    if (const auto found = table.find(joined({canonical, "|", *personaId})); found != table.end()) {
        if (usable(found->second, canonical, *personaId, allowExperimental))
            return {found->second, std::nullopt};
        resolution.route = found->second;
    }
    if (auto route = languageDefaultRoute(canonical, *personaId, defaults))
        return {std::move(route), std::nullopt};
    return resolution;
}

bool verifyStyleAsset(const Route& route, const std::string& modelDir) {
    if (route.backend != "supertonic") return true;
    if (!route.styleId) return false;
    std::error_code error;
    const fs::path folder = normalised(fs::path(modelDir));
    const fs::path file = normalised(fs::path(modelDir) / joined({"voice_styles/", *route.styleId, ".json"}));
    // The closing slash keeps a sibling out: with folder "/m/a", the file "/m/ab/x.json" starts
    // with "/m/a" but not with "/m/a/". Both paths are normalised first, so ".." parts are already
    // resolved.
    std::string prefix = folder.string();
    if (prefix.empty() || prefix.back() != '/') prefix += '/';
    if (file.string().rfind(prefix, 0) != 0) return false;
    audio_files::Sha256 digest;
    // A folder opens but never reads; only a regular file is a style.
    if (!fs::is_regular_file(file, error) || !digest.updateWithFile(file)) return false;
    if (!route.styleSha256) return true;
    // The comparison is exact, so an upper-case hash in the route does not match.
    return digest.hexDigest() == *route.styleSha256;
}

}  // namespace tarvello::engine::TtsAccentRouteRegistry
