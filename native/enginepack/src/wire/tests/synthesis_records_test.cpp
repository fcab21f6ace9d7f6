#include <unordered_set>

#include "wire/synthesis_records_json.hpp"
#include "wire_test_support.hpp"

namespace tarvello::engine {
namespace {

using Kind = WireCodingError::Kind;
using testing::keysOf;

TEST(SynthesisRecords, ReadsAHandWrittenRequest) {
    auto request = fromJson<SynthesizeRequest>(nlohmann::json::parse(R"({
        "text": "Guten Tag", "locale": "de-DE", "accent": "de-AT", "tts_model_id": "piper-de",
        "tts_model_dir": "/models/piper", "tts_artifact_id": "a1", "tts_voice_id": "thorsten",
        "voice_id": "fallback", "rate": 0.9, "pace_scale": 1, "authored_phonemes": "ɡuːtn̩ taːk",
        "persona_id": "p", "tts_audit_style_id": "s", "out_path": "/tmp/out.wav", "align": true})"));
    EXPECT_EQ(request.text, "Guten Tag");
    EXPECT_EQ(request.accent, "de-AT");
    EXPECT_EQ(request.ttsModelDir, "/models/piper");
    EXPECT_EQ(request.ttsVoiceId, "thorsten");
    EXPECT_EQ(request.rate, 0.9f);
    EXPECT_EQ(request.paceScale, 1.0f);
    EXPECT_EQ(request.authoredPhonemes, "ɡuːtn̩ taːk");
    EXPECT_EQ(request.outPath, "/tmp/out.wav");
    EXPECT_EQ(request.align, true);
    EXPECT_EQ(toJson(testing::roundTrip(request)), toJson(request));
}

TEST(SynthesisRecords, AMinimalRequestReadsAndWritesTwoKeys) {
    auto request = fromJson<SynthesizeRequest>(nlohmann::json::parse(R"({"text":"hi","locale":"en"})"));
    EXPECT_FALSE(request.accent || request.voiceId || request.rate || request.align || request.outPath);
    EXPECT_EQ(keysOf(toJson(request)), (std::set<std::string>{"text", "locale"}));
    testing::expectDecodeError<SynthesizeRequest>(R"({"text":"hi","locale":"en","align":1})", Kind::wrongType,
                                                  "align");
    testing::expectDecodeError<SynthesizeRequest>(R"({"text":"hi","locale":"en","pace_scale":1e300})",
                                                  Kind::badValue, "pace_scale");
}

TEST(SynthesisRecords, ReadsAHandWrittenResponse) {
    auto response = fromJson<SynthesizeResponse>(nlohmann::json::parse(R"({
        "wav_path": "/c/a.wav", "duration_ms": 1530, "voice_id": "v", "locale": "en-US",
        "pronunciation_target": {"locale": "en-US", "accent": "en-GB", "g2p_profile_id": "espeak-en-gb"},
        "g2p_profile_id": "espeak-en-gb", "tts_model_id": "kokoro", "native_backend": "kokoro",
        "input_mode": "phonemes", "style_sha256": "ab12", "tts_route_version": "3",
        "review_timeline": {"source": "tts_estimate", "duration_ms": 1530, "audio_offset_ms": 0,
                            "words": [], "phonemes": []},
        "model_bundle": {"brand": "b", "version": "0.1", "models": []}})"));
    EXPECT_EQ(response.durationMs, 1530);
    EXPECT_EQ(response.pronunciationTarget, (PronunciationTarget{"en-US", "en-GB", "espeak-en-gb"}));
    EXPECT_EQ(response.nativeBackend, "kokoro");
    EXPECT_EQ(response.inputMode, "phonemes");
    EXPECT_EQ(response.styleSha256, "ab12");
    EXPECT_EQ(response.reviewTimeline->source, ReviewTimelineSource::ttsEstimate);
    EXPECT_FALSE(response.fallbackReason);
    EXPECT_EQ(toJson(testing::roundTrip(response)), toJson(response));
    EXPECT_EQ(keysOf(toJson(SynthesizeResponse{"w", 1, "v", "l"})),
              (std::set<std::string>{"wav_path", "duration_ms", "voice_id", "locale"}));
}

TEST(SynthesisRecords, PronunciationTargetsWithAndWithoutAccentAreDistinctKeys) {
    PronunciationTarget plain{"en-US", std::nullopt, "espeak-en-us"};
    PronunciationTarget accented{"en-US", "en-US", "espeak-en-us"};
    EXPECT_NE(plain, accented);
    std::unordered_set<PronunciationTarget> table{plain, accented, plain};
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(testing::roundTrip(accented), accented);
    testing::expectDecodeError<PronunciationTarget>(R"({"locale":"en-US"})", Kind::missingKey,
                                                    "g2p_profile_id");
}

TEST(SynthesisRecords, StretchRecords) {
    auto request = fromJson<StretchWavRequest>(nlohmann::json::parse(R"({"wav_path":"/a.wav","factor":2})"));
    EXPECT_EQ(request.factor, 2.0);
    EXPECT_FALSE(request.outPath);
    auto response = fromJson<StretchWavResponse>(
        nlohmann::json::parse(R"({"wav_path":"/b.wav","duration_ms":3000,"factor":1.5,"cached":false})"));
    EXPECT_EQ(response.durationMs, 3000);
    EXPECT_EQ(response.factor, 1.5);
    EXPECT_FALSE(response.cached);
    EXPECT_EQ(keysOf(toJson(response)),
              (std::set<std::string>{"wav_path", "duration_ms", "factor", "cached"}));
    EXPECT_EQ(toJson(response)["cached"], false);
}

}  // namespace
}  // namespace tarvello::engine
