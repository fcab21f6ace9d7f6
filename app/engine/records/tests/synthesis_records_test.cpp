/*
 * Checks how the speech synthesis records cross the JSON boundary. The request test compares whole
 * dumps, so it fixes key order, number format and which fields are dropped at once; the response
 * tests cover lenient reading of absent data, strict reading of wrong types, and the values
 * derived from a parsed response.
 */
#include <gtest/gtest.h>

#include "data/prosody/records/json_reading.hpp"
#include "engine/records/synthesis_records.hpp"

namespace tarvello::app {
namespace {

using nlohmann::json;

TEST(SynthesizeRequestWrite, WrittenOnlyWhenMeaningful) {
    SynthesizeRequest r;
    r.text = "hi";
    r.locale = "en-US";
    r.ttsModelId = "piper";
    r.ttsArtifactId = "";
    r.ttsVoiceId = "";
    r.authoredPhonemes = "   ";
    // An empty artifact id and phonemes of three spaces are dropped, yet an empty voice id is
    // kept. The pace is written as 1.0 though never set, while align appears only once it is true.
    EXPECT_EQ(r.toJson().dump(),
              R"({"text":"hi","locale":"en-US","tts_model_id":"piper","tts_voice_id":"","pace_scale":1.0})");
    r.align = true;
    r.personaId = "p";
    r.rate = 0.5;
    EXPECT_EQ(r.toJson().dump(),
              R"({"text":"hi","locale":"en-US","tts_model_id":"piper","tts_voice_id":"","rate":0.5,)"
              R"("pace_scale":1.0,"persona_id":"p","align":true})");
}

TEST(SynthesizeResponseRead, DefaultsTargetsAndTypeErrors) {
    // An empty object is valid input: absent keys give defaults, and only a key with the wrong
    // type throws.
    SynthesizeResponse r = SynthesizeResponse::fromJson(json::object());
    EXPECT_TRUE(r.wavPath.isEmpty());
    EXPECT_EQ(r.durationMs, 0);

    r = SynthesizeResponse::fromJson(json{{"wav_path", "/a.wav"},
                                          {"duration_ms", 1500.9},
                                          {"voice_id", "com.apple.voice.compact.en-US.x"},
                                          {"locale", "en-US"},
                                          {"pronunciation_target", {{"locale", "en-GB"}}},
                                          {"review_timeline", {{"source", "tts_estimate"}}}});
    EXPECT_EQ(r.durationMs, 1500);
    EXPECT_FALSE(r.pronunciationTarget);  // no g2p_profile_id
    EXPECT_TRUE(r.isCompactSystemVoice());
    ASSERT_TRUE(r.reviewTimeline);
    // With no pronunciation target and no tts_voice_id, the diagnostic falls back to the
    // response's own locale and voice_id.
    EXPECT_EQ(r.routeDiagnostic()["target_locale"], "en-US");
    EXPECT_EQ(r.routeDiagnostic()["voice_id"], "com.apple.voice.compact.en-US.x");

    // The last value has both the locale and the profile id, so its target is really read and the
    // numeric accent throws. The target above, lacking the profile id, was quietly read as none.
    const json failing[] = {
        json{{"wav_path", 1}}, json{{"duration_ms", "1"}},
        json{{"pronunciation_target", {{"locale", "en"}, {"g2p_profile_id", "g"}, {"accent", 3}}}}};
    for (const json& value : failing)
        EXPECT_THROW(SynthesizeResponse::fromJson(value), JsonTypeError) << value.dump();
}

TEST(SynthesizeResponse, RouteDiagnosticPrefersTheTargetAndTtsVoice) {
    const SynthesizeResponse r = SynthesizeResponse::fromJson(
        json{{"locale", "en-US"},
             {"voice_id", "v"},
             {"tts_voice_id", "tts"},
             {"tts_route_id", "r1"},
             {"pronunciation_target", {{"locale", "en-GB"}, {"g2p_profile_id", "g"}, {"accent", "rp"}}}});
    ASSERT_TRUE(r.pronunciationTarget);
    EXPECT_EQ(r.pronunciationTarget->accent, "rp");
    std::vector<std::string> keys;
    const nlohmann::ordered_json diagnostic = r.routeDiagnostic();
    for (const auto& [key, value] : diagnostic.items()) keys.push_back(key);
    // The ten keys are all written even though the input supplies values for only a few, so a
    // reader can count on a fixed shape.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"target_locale", "route_id", "route_version", "certification_version",
                                        "backend", "artifact_revision", "resolved_style_id", "style_sha256",
                                        "voice_id", "fallback_reason"}));
    EXPECT_EQ(r.routeDiagnostic()["target_locale"], "en-GB");
    EXPECT_EQ(r.routeDiagnostic()["voice_id"], "tts");

    const ReviewTimeline timeline{"tts_estimate", 10, 0, {}, {}};
    // withAudio returns a new response and leaves r as it was, which is why r can be used again
    // below. Fields it is not given, such as the route id, carry over.
    const SynthesizeResponse slower = r.withAudio("/slow.wav", 3000);
    EXPECT_EQ(slower.wavPath, "/slow.wav");
    EXPECT_EQ(slower.ttsRouteId, "r1");
    EXPECT_EQ(r.withAudio("/b.wav", 1, timeline).reviewTimeline, timeline);
}

}  // namespace
}  // namespace tarvello::app
