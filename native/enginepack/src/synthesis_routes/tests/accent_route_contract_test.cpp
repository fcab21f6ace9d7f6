/*
 * Checks the contract's decoding, its refusals and its process-ending path. Two builders supply a
 * valid route and valid defaults, and the failure cases each spoil one detail, so a throw can be
 * traced to that detail. The last test ties the bundled resource to the JSON file in the source
 * tree.
 */
#include "synthesis_routes/accent_route_contract.hpp"
#include "testsupport/build_tree.hpp"
#include "testsupport/test_support.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

namespace tarvello::engine::TtsAccentRouteRegistry {
namespace {

using nlohmann::json;

// Leaves out artifact_id, style_sha256, voice_id and certification_report_id, so each use also
// shows that these may be absent. The key is a parameter so that a test can choose the text a
// duplicate error reports.
json routeJson(const std::string& key = "en-US|female-1") {
    return {{"key", key},
            {"route_id", "en-US.female-1.v1"},
            {"route_version", "1"},
            {"locale", "en-US"},
            {"persona_id", "female-1"},
            {"backend", "supertonic"},
            {"backend_revision", "3"},
            {"style_id", "F1"},
            {"certification_status", "certified"},
            {"certification_version", "2"},
            {"permissions", {{"dynamic_text", true}, {"teaching_audio", true}}}};
}

json defaultsJson() {
    return {{"backend", "supertonic"},
            {"artifact_id", "tts.supertonic.3"},
            {"persona_styles", {{"female-1", "F1"}}},
            {"accent_gated_locales", json::array({"en-GB"})}};
}

TEST(AccentRouteContract, DecodesRoutesAndDefaults) {
    json route = routeJson();
    route["voice_id"] = nullptr;        // null is absent
    route["future_field"] = "ignored";  // unknown keys are ignored
    const json document = {{"routes", json::array({route})}, {"language_defaults", defaultsJson()}};
    const Contract contract = decodeContract(document.dump());
    ASSERT_EQ(contract.routes.size(), 1u);
    const Route& decoded = contract.routes[0];
    EXPECT_EQ(decoded.key, "en-US|female-1");
    EXPECT_EQ(decoded.styleId, "F1");
    EXPECT_FALSE(decoded.voiceId.has_value());
    EXPECT_FALSE(decoded.isLanguageDefault());
    EXPECT_TRUE(decoded.permissions.dynamicText);
    ASSERT_TRUE(contract.languageDefaults.has_value());
    // defaultsJson has no locale_backends, which decodes to an empty map and not to an error.
    EXPECT_TRUE(contract.languageDefaults->localeBackends.empty());
    EXPECT_EQ(contract.languageDefaults->accentGatedLocales, std::vector<std::string>{"en-GB"});

    // The smallest valid document: routes must be present but may be empty, and language_defaults
    // may be absent.
    const Contract empty = decodeContract(R"({"routes": []})");
    EXPECT_TRUE(empty.routes.empty());
    EXPECT_FALSE(empty.languageDefaults.has_value());
}

TEST(AccentRouteContract, InvalidDocuments) {
    auto withRoute = [](const std::function<void(json&)>& edit) {
        json route = routeJson();
        edit(route);
        return json{{"routes", json::array({route})}}.dump();
    };
    // The routes array is empty here, so a throw can come only from the defaults.
    auto withDefaults = [](const std::function<void(json&)>& edit) {
        json defaults = defaultsJson();
        edit(defaults);
        return json{{"routes", json::array()}, {"language_defaults", defaults}}.dump();
    };
    const std::pair<const char*, std::string> cases[] = {
        {"not JSON", "{"},
        {"no routes", "{}"},
        {"routes null", R"({"routes": null})"},
        {"required null", withRoute([](json& r) { r["route_id"] = nullptr; })},
        {"required missing", withRoute([](json& r) { r.erase("backend"); })},
        {"wrong type", withRoute([](json& r) { r["route_version"] = 1; })},
        {"optional of wrong type", withRoute([](json& r) { r["style_id"] = 7; })},
        {"no teaching_audio", withRoute([](json& r) { r["permissions"].erase("teaching_audio"); })},
        {"no gated locales", withDefaults([](json& d) { d.erase("accent_gated_locales"); })},
        {"locale backend incomplete", withDefaults([](json& d) {
             // The entry lacks artifact_id, which is required as soon as a locale is listed.
             d["locale_backends"] = {{"ja-JP", {{"backend", "kokoro"}}}};
         })},
        {"duplicate identical routes", json{{"routes", json::array({routeJson(), routeJson()})}}.dump()},
    };
    for (const auto& [name, document] : cases) {
        // Goes through decode, not decodeContract, because the duplicate routes decode well and
        // are refused only by index.
        EXPECT_THROW(decode(document), ContractError) << name;
    }
    try {
        // The routes share the key "k", and what() is compared whole: decode adds no prefix,
        // unlike loadResource.
        decode(json{{"routes", json::array({routeJson("k"), routeJson("k")})}}.dump());
    } catch (const ContractError& error) {
        EXPECT_STREQ(error.what(), "duplicate TTS accent route key k");
    }
}

TEST(AccentRouteContract, ResourceFailuresEndTheProcessCleanly) {
    EXPECT_THROW(loadResource(std::nullopt), ContractError);
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the test run, and
    // matches the pattern against the child's stderr.
    EXPECT_EXIT(loadResourceOrExit(std::nullopt), ::testing::ExitedWithCode(70),
                "missing bundled tts-accent-routes.v1.json");
    // This text is valid JSON and an object, so it gets as far as the array check on "routes"; the
    // message then carries the "invalid bundled" prefix, not the "missing bundled" one.
    EXPECT_EXIT(loadResourceOrExit(std::string(R"({"routes": 5})")), ::testing::ExitedWithCode(70),
                "invalid bundled tts-accent-routes.v1.json: ");
}

TEST(AccentRouteContract, TheShippedContractIsValid) {
    const Contract contract = loadResource(tarvello::testing::readFile(
        tarvello::testing::sourcePath("native/enginepack/resources/tts-accent-routes.v1.json")));
    // Compares every field with the contract read from the source tree, so a bundled copy that
    // differs from that file in decoded content fails here.
    EXPECT_EQ(resourceContract(), contract);
}

}  // namespace
}  // namespace tarvello::engine::TtsAccentRouteRegistry
