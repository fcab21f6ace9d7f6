/*
 * Checks which route a locale and persona lead to, what a built default route contains, and which
 * style files pass. The resolution tests mostly hand in their own small route table and defaults,
 * so their results do not hang on the bundled JSON; one test uses the engine's own contract on
 * purpose. The style test works on real files in a temporary folder.
 */
#include "synthesis_routes/accent_route_resolution.hpp"
#include "testsupport/test_support.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

namespace tarvello::engine::TtsAccentRouteRegistry {
namespace {

namespace fs = std::filesystem;

// The id is "en-US.female-1" here, while a built default adds ".language-default", so the id a
// case expects also tells which stage supplied the route. Only dynamicText varies, since usable
// does not read teachingAudio.
Route route(const std::string& locale, const std::string& persona, const std::string& status,
            bool dynamicText) {
    Route r;
    r.key = locale + "|" + persona;
    r.routeId = locale + "." + persona;
    r.routeVersion = "1";
    r.locale = locale;
    r.personaId = persona;
    r.backend = "supertonic";
    r.backendRevision = "3";
    r.styleId = "F1";
    r.certificationStatus = status;
    r.certificationVersion = "1";
    r.permissions = {dynamicText, true};
    return r;
}

// The locale backends each reach a different outcome: ja-JP is also gated, de-DE names a model
// that does not serve German, fr-FR names no model, and hi-IN matches one only after trimming and
// case folding.
LanguageDefaults defaults() {
    LanguageDefaults d;
    d.backend = "supertonic";
    d.artifactId = "tts.supertonic.3";
    d.personaStyles = {{"female-1", "F1"}, {"male-1", "M1"}};
    d.accentGatedLocales = {"en-GB", "ja-JP"};
    d.localeBackends = {{"ja-JP", {"kokoro", "kokoro.v1"}},
                        {"de-DE", {"kokoro", "kokoro.v1"}},
                        {"fr-FR", {"espeak", "x"}},
                        {"hi-IN", {"Kokoro ", "kokoro.v1"}}};
    return d;
}

TEST(AccentRouteResolution, ResolutionTable) {
    Route misfiled = route("en-US", "female-1", "certified", true);
    // index accepts this route because its key differs from "en-US|female-1", though its locale is
    // still en-US. Looking up pt-BR finds it, the field check refuses it, and it comes back with a
    // reason.
    misfiled.key = "pt-BR|female-1";  // stored under a key its fields disagree with
    const RouteIndex routes =
        index({route("en-US", "female-1", "certified", true), route("en-US", "male-1", "certified", false),
               route("es-ES", "female-1", "experimental", false),
               route("ko-KR", "female-1", "language_default", true),
               route("en-GB", "female-1", "certified", false), misfiled});
    const auto noDefaults = std::optional<LanguageDefaults>();
    struct Case {
        const char* name;
        std::string locale;
        std::optional<std::string> persona;
        bool allowExperimental;
        std::optional<LanguageDefaults> defaults;
        std::optional<std::string> routeId;  // expected route, if any
        std::optional<std::string> reason;
    };
    // For en-US and male-1 the stored route is certified but lacks dynamicText. With noDefaults it
    // returns with "accent_not_certified"; with defaults(), en-US is neither gated nor given its
    // own backend, male-1 has style M1, and the built route replaces it without a reason.
    const Case cases[] = {
        {"no persona", "en-US", std::nullopt, false, defaults(), std::nullopt, "persona_missing"},
        {"empty persona", "en-US", "", false, defaults(), std::nullopt, "persona_missing"},
        {"certified", "en-US", "female-1", false, noDefaults, "en-US.female-1", std::nullopt},
        {"locale canonicalised", " en_us", "female-1", false, noDefaults, "en-US.female-1", std::nullopt},
        {"persona not folded", "en-US", "Female-1", false, noDefaults, std::nullopt, "accent_not_certified"},
        {"no dynamic text, no default", "en-US", "male-1", false, noDefaults, "en-US.male-1",
         "accent_not_certified"},
        {"no dynamic text, default takes over", "en-US", "male-1", false, defaults(),
         "en-US.male-1.language-default", std::nullopt},
        {"experimental allowed", "es-ES", "female-1", true, noDefaults, "es-ES.female-1", std::nullopt},
        {"experimental refused", "es-ES", "female-1", false, noDefaults, "es-ES.female-1",
         "accent_not_certified"},
        {"stored language default never usable", "ko-KR", "female-1", true, noDefaults, "ko-KR.female-1",
         "accent_not_certified"},
        {"fields disagree with key", "pt-BR", "female-1", false, noDefaults, "en-US.female-1",
         "accent_not_certified"},
        {"gated locale", "en-GB", "female-1", false, defaults(), "en-GB.female-1", "accent_not_certified"},
        {"gated even with a locale backend", "ja-JP", "female-1", false, defaults(), std::nullopt,
         "accent_not_certified"},
        {"locale backend outside its model's languages", "de-DE", "female-1", false, defaults(), std::nullopt,
         "accent_not_certified"},
        {"locale backend naming no model", "fr-FR", "female-1", false, defaults(), std::nullopt,
         "accent_not_certified"},
        {"locale backend trimmed and folded", "hi-IN", "female-1", false, defaults(),
         "hi-IN.female-1.language-default", std::nullopt},
        {"persona style default", "it-IT", "female-1", false, defaults(), "it-IT.female-1.language-default",
         std::nullopt},
        {"persona without a style", "it-IT", "echo", false, defaults(), std::nullopt, "accent_not_certified"},
        {"language outside supertonic", "zh-CN", "female-1", false, defaults(), std::nullopt,
         "accent_not_certified"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Resolution resolution = resolve(c.locale, c.persona, &routes, c.defaults, c.allowExperimental);
        EXPECT_EQ(resolution.fallbackReason, c.reason);
        // An ASSERT, since the lines below read the optionals: when both are set, both can be
        // dereferenced.
        ASSERT_EQ(resolution.route.has_value(), c.routeId.has_value());
        if (resolution.route) {
            EXPECT_EQ(resolution.route->routeId, *c.routeId);
        }
        EXPECT_EQ(resolution.mayRender(), c.routeId.has_value() && !c.reason.has_value());
    }
}

TEST(AccentRouteResolution, LanguageDefaultRoutesCarryTheirFields) {
    // it-IT is not gated and has no backend of its own, so this route comes from the persona
    // styles, where male-1 maps to M1.
    const auto styled = languageDefaultRoute("it-IT", "male-1", defaults());
    ASSERT_TRUE(styled.has_value());
    EXPECT_EQ(styled->key, "it-IT|male-1");
    EXPECT_EQ(styled->routeVersion, "1");
    EXPECT_EQ(styled->backend, "supertonic");
    EXPECT_EQ(styled->backendRevision, "language-default");
    EXPECT_EQ(styled->artifactId, "tts.supertonic.3");
    EXPECT_EQ(styled->styleId, "M1");
    EXPECT_TRUE(styled->isLanguageDefault());
    EXPECT_EQ(styled->permissions, (Route::Permissions{true, true}));

    auto kokoroJapan = defaults();
    // Lifting the gate lets ja-JP reach its kokoro entry. female-1 has a style in these defaults,
    // yet the route has none, because styles are used only on the general path.
    kokoroJapan.accentGatedLocales.clear();
    const auto kokoro = languageDefaultRoute("ja-JP", "female-1", kokoroJapan);
    ASSERT_TRUE(kokoro.has_value());
    EXPECT_EQ(kokoro->backend, "kokoro");
    EXPECT_FALSE(kokoro->styleId.has_value());

    auto capital = defaults();
    // The general backend must be exactly "supertonic", whereas a locale backend's name is trimmed
    // and folded before it is matched.
    capital.backend = "Supertonic";
    EXPECT_FALSE(languageDefaultRoute("it-IT", "male-1", capital).has_value());
    EXPECT_FALSE(languageDefaultRoute("na", "male-1", defaults()).has_value());
    auto naBackend = defaults();
    // The same locale that was refused above is served once it has its own entry, since the
    // exclusion of "na" applies only to the general path.
    naBackend.localeBackends["na"] = {"supertonic", "tts.supertonic.3"};
    EXPECT_TRUE(languageDefaultRoute("na", "male-1", naBackend).has_value());
}

TEST(AccentRouteResolution, TheEnginesOwnContractServesPersonas) {
    // Null routes and no defaults select the bundled contract. The test therefore needs that
    // contract to have no usable stored route for this pair and defaults that cover it.
    const auto resolution = resolve("it-IT", std::string("female-1"), nullptr, std::nullopt, false);
    ASSERT_TRUE(resolution.mayRender());
    EXPECT_TRUE(resolution.route->isLanguageDefault());
}

TEST(AccentRouteResolution, StyleAssetCheck) {
    const tarvello::testing::TempFolder scratch("tv-style");
    const fs::path& folder = scratch.path();
    fs::create_directories(folder / "voice_styles");
    // The stream is a temporary, so the file is written out and closed by the end of the
    // statement, before any digest is taken.
    std::ofstream(folder / "voice_styles" / "F1.json") << "abc";
    std::ofstream(folder / "outside.json") << "abc";
    // The SHA-256 of the three bytes "abc", in the lower case that the check compares with.
    const std::string abcSha = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    Route r = route("en-US", "female-1", "certified", true);
    struct Case {
        const char* name;
        std::string backend;
        std::optional<std::string> styleId, sha;
        bool ok;
    };
    // "../outside" becomes voice_styles/../outside.json, which normalises to outside.json in the
    // model folder and passes. The longer climb leaves the folder and fails on the prefix check
    // before any file is read. For kokoro even the hash "00" passes, because other backends return
    // before styles are looked at.
    const Case cases[] = {
        {"not supertonic", "kokoro", std::nullopt, std::string("00"), true},
        {"no style", "supertonic", std::nullopt, std::nullopt, false},
        {"style without hash", "supertonic", "F1", std::nullopt, true},
        {"matching hash", "supertonic", "F1", abcSha, true},
        {"upper-case hash", "supertonic", "F1",
         "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD", false},
        {"wrong hash", "supertonic", "F1", std::string(64, '0'), false},
        {"missing file", "supertonic", "F9", std::nullopt, false},
        {"dot-dot staying inside the folder", "supertonic", "../outside", std::nullopt, true},
        {"far outside", "supertonic", "../../../../etc/passwd", std::nullopt, false},
    };
    for (const auto& c : cases) {
        // The route is reused between cases, so all three fields are set each time and nothing
        // carries over from the case before.
        r.backend = c.backend;
        r.styleId = c.styleId;
        r.styleSha256 = c.sha;
        EXPECT_EQ(verifyStyleAsset(r, folder.string()), c.ok) << c.name;
    }
}

}  // namespace
}  // namespace tarvello::engine::TtsAccentRouteRegistry
