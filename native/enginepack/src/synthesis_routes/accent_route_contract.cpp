/*
 * Turns the accent-route JSON into a Contract and keeps the process-wide copy of it. The decoders
 * walk the parsed document from the top, and the first value found missing or of the wrong type
 * throws ContractError, so a caller gets a whole Contract or none. Two routes under one key are
 * found only by index, which is why loadResource runs it after decodeContract. resourceContract
 * holds the bundled contract and resourceRouteIndex builds on it; a resource that fails to load
 * ends the process there.
 */
#include "synthesis_routes/accent_route_contract.hpp"

#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "foundation/resource_bundle.hpp"

namespace tarvello::engine::TtsAccentRouteRegistry {

namespace {

using nlohmann::json;

// Because this never returns, callers can use a value right after its check, without an else
// branch.
[[noreturn]] void invalid(const std::string& what) {
    throw ContractError(what);
}

// Null counts as missing, so {"key": null} and {} fail alike. The returned reference points into
// the parsed document and is good only while that document lives.
const json& requiredValue(const json& object, const char* key, const char* where) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) invalid(std::string("missing \"") + key + "\" in " + where);
    return *it;
}

// Only the type is checked: an empty string passes, while a route_version of 1 (a number) throws
// and is not converted to "1".
std::string requiredText(const json& object, const char* key, const char* where) {
    const json& value = requiredValue(object, key, where);
    if (!value.is_string()) invalid(std::string("\"") + key + "\" in " + where + " is not a string");
    return value.get<std::string>();
}

// Accepts JSON true and false only. A missing flag throws as well; it does not fall back to the
// false that Permissions starts with.
bool requiredBool(const json& object, const char* key, const char* where) {
    const json& value = requiredValue(object, key, where);
    if (!value.is_boolean()) invalid(std::string("\"") + key + "\" in " + where + " is not a boolean");
    return value.get<bool>();
}

const json& requiredObject(const json& object, const char* key, const char* where) {
    const json& value = requiredValue(object, key, where);
    if (!value.is_object()) invalid(std::string("\"") + key + "\" in " + where + " is not an object");
    return value;
}

// An absent key and null both give nullopt, but a value of another type still throws, so a
// mistyped style_id is not taken for a route without a style.
std::optional<std::string> optionalText(const json& object, const char* key, const char* where) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) invalid(std::string("\"") + key + "\" in " + where + " is not a string");
    return it->get<std::string>();
}

std::map<std::string, std::string> textMap(const json& object, const char* key, const char* where) {
    std::map<std::string, std::string> out;
    for (const auto& [name, value] : requiredObject(object, key, where).items()) {
        if (!value.is_string()) invalid(std::string("\"") + key + "\" in " + where + " maps to a non-string");
        out.emplace(name, value.get<std::string>());
    }
    return out;
}

Route decodeRoute(const json& object) {
    constexpr const char* where = "route";
    if (!object.is_object()) invalid("a route is not an object");
    Route route;
    route.key = requiredText(object, "key", where);
    route.routeId = requiredText(object, "route_id", where);
    route.routeVersion = requiredText(object, "route_version", where);
    route.locale = requiredText(object, "locale", where);
    route.personaId = requiredText(object, "persona_id", where);
    route.backend = requiredText(object, "backend", where);
    route.backendRevision = requiredText(object, "backend_revision", where);
    route.artifactId = optionalText(object, "artifact_id", where);
    route.styleId = optionalText(object, "style_id", where);
    route.styleSha256 = optionalText(object, "style_sha256", where);
    route.voiceId = optionalText(object, "voice_id", where);
    route.certificationStatus = requiredText(object, "certification_status", where);
    route.certificationVersion = requiredText(object, "certification_version", where);
    route.certificationReportId = optionalText(object, "certification_report_id", where);
    // The flags sit in a nested object, so errors about them name "permissions" as the place, not
    // "route".
    const json& permissions = requiredObject(object, "permissions", where);
    route.permissions.dynamicText = requiredBool(permissions, "dynamic_text", "permissions");
    route.permissions.teachingAudio = requiredBool(permissions, "teaching_audio", "permissions");
    return route;
}

LanguageDefaults decodeDefaults(const json& object) {
    constexpr const char* where = "language_defaults";
    LanguageDefaults defaults;
    defaults.backend = requiredText(object, "backend", where);
    defaults.artifactId = requiredText(object, "artifact_id", where);
    defaults.personaStyles = textMap(object, "persona_styles", where);
    const json& gated = requiredValue(object, "accent_gated_locales", where);
    if (!gated.is_array()) invalid("\"accent_gated_locales\" is not an array");
    for (const auto& locale : gated) {
        if (!locale.is_string()) invalid("\"accent_gated_locales\" holds a non-string");
        defaults.accentGatedLocales.push_back(locale.get<std::string>());
    }
    // Optional, unlike the fields above: absent or null leaves localeBackends empty. An entry that
    // is present must give both backend and artifact_id. Backend names are not checked against the
    // models here; languageDefaultRoute returns no route for a name it cannot match.
    const auto backends = object.find("locale_backends");
    if (backends != object.end() && !backends->is_null()) {
        if (!backends->is_object()) invalid("\"locale_backends\" is not an object");
        for (const auto& [locale, entry] : backends->items()) {
            if (!entry.is_object()) invalid("a locale backend is not an object");
            defaults.localeBackends.emplace(
                locale,
                LanguageDefaults::LocaleBackend{requiredText(entry, "backend", "locale backend"),
                                                requiredText(entry, "artifact_id", "locale backend")});
        }
    }
    return defaults;
}

}  // namespace

Contract decodeContract(std::string_view text) {
    json document;
    try {
        document = json::parse(text);
    } catch (const json::exception& error) {
        // The parser's exception becomes a ContractError, the one type loadResource and
        // loadResourceOrExit catch.
        invalid(std::string("not JSON: ") + error.what());
    }
    if (!document.is_object()) invalid("the document is not an object");
    Contract contract;
    const json& routes = requiredValue(document, "routes", "the document");
    if (!routes.is_array()) invalid("\"routes\" is not an array");
    for (const auto& route : routes) contract.routes.push_back(decodeRoute(route));
    const auto defaults = document.find("language_defaults");
    if (defaults != document.end() && !defaults->is_null()) {
        if (!defaults->is_object()) invalid("\"language_defaults\" is not an object");
        contract.languageDefaults = decodeDefaults(*defaults);
    }
    return contract;
}

// Files each route under its own key field without comparing that key to the route's locale and
// persona; resolve makes that comparison at lookup. emplace leaves an existing entry alone and
// reports false, so a second route with the same key throws even when the two are identical.
RouteIndex index(const std::vector<Route>& routes) {
    RouteIndex out;
    for (const auto& route : routes) {
        if (!out.emplace(route.key, route).second) invalid("duplicate TTS accent route key " + route.key);
    }
    return out;
}

RouteIndex decode(std::string_view json) {
    return index(decodeContract(json).routes);
}

Contract loadResource(const std::optional<std::string>& bytes) {
    if (!bytes) throw ContractError("missing bundled tts-accent-routes.v1.json");
    try {
        Contract contract = decodeContract(*bytes);
        // Run for its check only: the index is dropped, and a duplicate key throws into the catch
        // below, gaining the same prefix as a decoding error.
        index(contract.routes);
        return contract;
    } catch (const ContractError& error) {
        throw ContractError(std::string("invalid bundled tts-accent-routes.v1.json: ") + error.what());
    }
}

Contract loadResourceOrExit(const std::optional<std::string>& bytes) {
    try {
        return loadResource(bytes);
    } catch (const ContractError& error) {
        // A clean exit, not an abort: no core dump, the reason on stderr.
        std::fprintf(stderr, "%s\n", error.what());
        // _Exit runs no atexit handlers or static destructors and need not flush streams, so the
        // message is flushed first.
        std::fflush(stderr);
        std::_Exit(70);
    }
}

const Contract& resourceContract() {
    // A function-local static is initialised once even when several threads arrive together, and
    // later calls return the same object.
    static const Contract contract =
        loadResourceOrExit(ResourceBundle::module().readText("tts-accent-routes.v1", "json"));
    return contract;
}

const RouteIndex& resourceRouteIndex() {
    // The first call also loads the contract if nothing has done so yet. The index holds copies of
    // the routes.
    static const RouteIndex routes = [] {
        try {
            return index(resourceContract().routes);
        } catch (const ContractError&) {
            return RouteIndex{};
        }
    }();
    return routes;
}

}  // namespace tarvello::engine::TtsAccentRouteRegistry
