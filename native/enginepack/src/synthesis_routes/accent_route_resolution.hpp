#pragma once
// A request's locale and voice persona to the accent route that renders it, or
// the reason none may; and the check of a Supertonic route's voice style file.
#include <optional>
#include <string>

#include "synthesis_routes/accent_route_contract.hpp"

namespace tarvello::engine::TtsAccentRouteRegistry {

struct Resolution {
    std::optional<Route> route;
    std::optional<std::string> fallbackReason;  // "persona_missing" or "accent_not_certified"
    bool mayRender() const { return route.has_value() && !fallbackReason.has_value(); }
    bool operator==(const Resolution&) const = default;
};

// No routes: the engine's own contract, with its language defaults unless
// `languageDefaults` are given. Given routes are used with the given defaults
// only. Never fails (a broken resource ends the process, see resourceContract).
Resolution resolve(const std::string& locale, const std::optional<std::string>& personaId,
                   const RouteIndex* routes, const std::optional<LanguageDefaults>& languageDefaults,
                   bool allowExperimental);

// The route built from the language defaults for a canonical locale and persona, or none.
std::optional<Route> languageDefaultRoute(const std::string& locale, const std::string& personaId,
                                          const std::optional<LanguageDefaults>& defaults);

// True for a non-Supertonic route; for a Supertonic route, true when its style
// file lies inside the model folder, can be read and matches its SHA-256.
bool verifyStyleAsset(const Route& route, const std::string& modelDir);

}  // namespace tarvello::engine::TtsAccentRouteRegistry
