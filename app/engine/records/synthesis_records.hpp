#pragma once

// The App's side of the engine's synthesis request and response.

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "data/prosody/records/review_timeline.hpp"
#include "wire/synthesis_records.hpp"

namespace tarvello::app {

// The engine's own record: the pronunciation target it used for the audio.
using PronunciationTarget = engine::PronunciationTarget;
// None unless an object with text "locale" and "g2p_profile_id"; a present non-text
// "accent" throws JsonTypeError.
std::optional<PronunciationTarget> tryParsePronunciationTarget(const nlohmann::json& value);

struct SynthesizeRequest {
    QString text;
    QString locale;
    std::optional<QString> accent;
    QString ttsModelId;
    std::optional<QString> ttsModelDir;
    std::optional<QString> ttsArtifactId;
    std::optional<QString> ttsVoiceId;
    std::optional<double> rate;
    double paceScale = 1.0;
    std::optional<QString> authoredPhonemes;
    std::optional<QString> personaId;
    bool align = false;

    nlohmann::ordered_json toJson() const;
    bool operator==(const SynthesizeRequest&) const = default;
};

struct SynthesizeResponse {
    QString wavPath;  // empty: no audio was produced
    int durationMs = 0;
    std::optional<QString> voiceId;
    std::optional<QString> locale;
    std::optional<PronunciationTarget> pronunciationTarget;
    std::optional<QString> g2pProfileId;
    std::optional<QString> ttsModelId;
    std::optional<QString> ttsArtifactId;
    std::optional<QString> ttsVoiceId;
    std::optional<QString> fallbackReason;
    std::optional<QString> inputMode;
    std::optional<QString> nativeBackend;
    std::optional<QString> personaId;
    std::optional<QString> systemVoiceQuality;
    std::optional<QString> ttsRouteId;
    std::optional<QString> ttsRouteVersion;
    std::optional<QString> ttsCertificationVersion;
    std::optional<QString> resolvedStyleId;
    std::optional<QString> styleSha256;
    std::optional<QString> nativeStderr;  // added by the host
    std::optional<ReviewTimeline> reviewTimeline;

    // Throws JsonTypeError for a non-text text key or a non-number duration.
    static SynthesizeResponse fromJson(const nlohmann::json& object);
    // New audio; an absent timeline keeps the old one.
    SynthesizeResponse withAudio(const QString& newWavPath, int newDurationMs,
                                 const std::optional<ReviewTimeline>& newTimeline = std::nullopt) const;
    bool isCompactSystemVoice() const;
    // The diagnostics log's view of the route that produced the audio.
    nlohmann::ordered_json routeDiagnostic() const;
    bool operator==(const SynthesizeResponse&) const = default;
};

}  // namespace tarvello::app
