/*
 * Holds the plain data that goes in and out of speech synthesis and WAV stretching, each struct
 * paired with a table from members to JSON keys. A member's type decides how it is coded: a plain
 * one must be present when read, while an optional one may be missing or null and is left out when
 * empty. The synthesis reply nests a pronunciation target and a review timeline, so a bad value
 * inside either fails the whole reply. The structs carry no logic and check no ranges.
 */
#pragma once
// Requests and replies of the one-shot synthesis and stretch modes, and the
// pronunciation target a text is phonemised for.

#include <cstdint>
#include <optional>
#include <string>

#include "wire/model_bundle.hpp"
#include "wire/review_timeline.hpp"
#include "wire/wire_fields.hpp"

namespace tarvello::engine {

// Keys tables of target phonemisation, hence equality and hashing.
struct PronunciationTarget {
    std::string locale{};  // canonical, e.g. "en-US"
    // An absent accent and an empty string make two different keys, since an empty optional never
    // equals one that holds a value.
    std::optional<std::string> accent{};
    // Part of equality too: two targets with the same locale and accent but different profiles
    // stay apart.
    std::string g2pProfileId{};
    bool operator==(const PronunciationTarget&) const = default;
};

template <>
struct RecordFields<PronunciationTarget> {
    using R = PronunciationTarget;
    static constexpr auto fields = std::tuple{
        field("locale", &R::locale),
        field("accent", &R::accent),
        field("g2p_profile_id", &R::g2pProfileId),
    };
};

struct SynthesizeRequest {
    std::string text{};
    std::string locale{};
    // Optional from here to the end of the struct, so text and locale alone make a readable
    // request.
    std::optional<std::string> accent{};
    std::optional<std::string> ttsModelId{};
    std::optional<std::string> ttsModelDir{};
    std::optional<std::string> ttsArtifactId{};
    std::optional<std::string> ttsVoiceId{};  // wins over voiceId
    std::optional<std::string> voiceId{};
    // Held as float: 0.9 is written back as 0.9, and a number beyond the float range, such as
    // 1e39, is refused on reading.
    std::optional<float> rate{};
    std::optional<float> paceScale{};
    std::optional<std::string> authoredPhonemes{};
    std::optional<std::string> personaId{};
    std::optional<std::string> ttsAuditStyleId{};
    std::optional<std::string> outPath{};
    // Has three states, absent, false and true; the JSON number 1 is refused and not taken as
    // true.
    std::optional<bool> align{};
};

template <>
struct RecordFields<SynthesizeRequest> {
    using R = SynthesizeRequest;
    // A member can be renamed freely, but a key cannot: unknown keys are ignored on reading, so an
    // optional value sent under an old key would be dropped without an error.
    static constexpr auto fields = std::tuple{
        field("text", &R::text),
        field("locale", &R::locale),
        field("accent", &R::accent),
        field("tts_model_id", &R::ttsModelId),
        field("tts_model_dir", &R::ttsModelDir),
        field("tts_artifact_id", &R::ttsArtifactId),
        field("tts_voice_id", &R::ttsVoiceId),
        field("voice_id", &R::voiceId),
        field("rate", &R::rate),
        field("pace_scale", &R::paceScale),
        field("authored_phonemes", &R::authoredPhonemes),
        field("persona_id", &R::personaId),
        field("tts_audit_style_id", &R::ttsAuditStyleId),
        field("out_path", &R::outPath),
        field("align", &R::align),
    };
};

struct SynthesizeResponse {
    std::string wavPath{};
    std::int64_t durationMs = 0;
    std::string voiceId{};
    std::string locale{};
    std::optional<PronunciationTarget> pronunciationTarget{};
    // Also present inside pronunciationTarget; nothing here keeps the two equal, so code that
    // fills both has to set both.
    std::optional<std::string> g2pProfileId{};
    std::optional<std::string> ttsModelId{};
    std::optional<std::string> ttsArtifactId{};
    std::optional<std::string> ttsVoiceId{};
    std::optional<std::string> fallbackReason{};
    // Plain text and not an enumeration, so the coding itself accepts any string here, unlike
    // ReviewTimelineSource.
    std::optional<std::string> inputMode{};      // "text" or "phonemes"
    std::optional<std::string> nativeBackend{};  // "piper", "kokoro", "supertonic" or "system"
    std::optional<std::string> personaId{};
    std::optional<std::string> systemVoiceQuality{};
    std::optional<std::string> ttsRouteId{};
    std::optional<std::string> ttsRouteVersion{};
    std::optional<std::string> ttsCertificationVersion{};
    std::optional<std::string> resolvedStyleId{};
    std::optional<std::string> styleSha256{};
    // Has a durationMs of its own, which this struct does not tie to the one above.
    std::optional<ReviewTimeline> reviewTimeline{};
    std::optional<ModelBundleInfo> modelBundle{};
};

template <>
struct RecordFields<SynthesizeResponse> {
    using R = SynthesizeResponse;
    static constexpr auto fields = std::tuple{
        field("wav_path", &R::wavPath),
        field("duration_ms", &R::durationMs),
        field("voice_id", &R::voiceId),
        field("locale", &R::locale),
        field("pronunciation_target", &R::pronunciationTarget),
        field("g2p_profile_id", &R::g2pProfileId),
        field("tts_model_id", &R::ttsModelId),
        field("tts_artifact_id", &R::ttsArtifactId),
        field("tts_voice_id", &R::ttsVoiceId),
        field("fallback_reason", &R::fallbackReason),
        field("input_mode", &R::inputMode),
        field("native_backend", &R::nativeBackend),
        field("persona_id", &R::personaId),
        field("system_voice_quality", &R::systemVoiceQuality),
        field("tts_route_id", &R::ttsRouteId),
        field("tts_route_version", &R::ttsRouteVersion),
        field("tts_certification_version", &R::ttsCertificationVersion),
        field("resolved_style_id", &R::resolvedStyleId),
        field("style_sha256", &R::styleSha256),
        field("review_timeline", &R::reviewTimeline),
        field("model_bundle", &R::modelBundle),
    };
};

struct StretchWavRequest {
    std::string wavPath{};
    // Required when read. A NaN or infinite factor makes the request unwritable, with "factor" as
    // the path in the error.
    double factor = 0;
    std::optional<std::string> outPath{};
};

template <>
struct RecordFields<StretchWavRequest> {
    using R = StretchWavRequest;
    static constexpr auto fields = std::tuple{
        field("wav_path", &R::wavPath),
        field("factor", &R::factor),
        field("out_path", &R::outPath),
    };
};

struct StretchWavResponse {
    std::string wavPath{};
    // Whole milliseconds: 2.0 in JSON reads as 2, but 2.5 is refused and not rounded.
    std::int64_t durationMs = 0;
    double factor = 0;
    // Not optional, so false is written out, and a reply without the key does not read.
    bool cached = false;
};

template <>
struct RecordFields<StretchWavResponse> {
    using R = StretchWavResponse;
    static constexpr auto fields = std::tuple{
        field("wav_path", &R::wavPath),
        field("duration_ms", &R::durationMs),
        field("factor", &R::factor),
        field("cached", &R::cached),
    };
};

}  // namespace tarvello::engine
