/*
 * Writes synthesis requests as JSON and reads the engine's answers into records. The request
 * writer decides key by key whether an unset or empty option is sent. The response reader fills in
 * defaults for a missing path and duration and leaves other missing values unset. From a response,
 * withAudio derives a changed copy and routeDiagnostic picks out the fields for the log.
 */
#include "engine/records/synthesis_records.hpp"

#include "data/prosody/records/json_reading.hpp"
#include "data/prosody/records/review_timeline_json.hpp"

namespace tarvello::app {

namespace {

// Both branches name the type because a conditional needs one common type. The default-constructed
// value is JSON null.
nlohmann::ordered_json textOrNull(const std::optional<QString>& text) {
    return text ? nlohmann::ordered_json(text->toStdString()) : nlohmann::ordered_json();
}

}  // namespace

std::optional<PronunciationTarget> tryParsePronunciationTarget(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto locale = value.find("locale");
    const auto profile = value.find("g2p_profile_id");
    // find is used instead of operator[], so a missing key is noticed without being inserted, and
    // the kinds are checked before get, which would throw on a number.
    if (locale == value.end() || !locale->is_string() || profile == value.end() || !profile->is_string())
        return std::nullopt;
    PronunciationTarget target;
    target.locale = locale->get<std::string>();
    target.g2pProfileId = profile->get<std::string>();
    if (std::optional<QString> accent = readText(value, "accent")) target.accent = accent->toStdString();
    return target;
}

// Options differ in how they treat empty text: model dir, artifact and persona are dropped when
// empty, while accent and voice are sent whenever they are set, even if empty.
nlohmann::ordered_json SynthesizeRequest::toJson() const {
    nlohmann::ordered_json out;
    out["text"] = text.toStdString();
    out["locale"] = locale.toStdString();
    if (accent) out["accent"] = accent->toStdString();
    out["tts_model_id"] = ttsModelId.toStdString();
    if (ttsModelDir && !ttsModelDir->isEmpty()) out["tts_model_dir"] = ttsModelDir->toStdString();
    if (ttsArtifactId && !ttsArtifactId->isEmpty()) out["tts_artifact_id"] = ttsArtifactId->toStdString();
    if (ttsVoiceId) out["tts_voice_id"] = ttsVoiceId->toStdString();
    if (rate) out["rate"] = *rate;
    out["pace_scale"] = paceScale;
    // Trimming is only for the test: " a " is sent with its spaces, while text of spaces alone is
    // left out.
    if (authoredPhonemes && !authoredPhonemes->trimmed().isEmpty())
        out["authored_phonemes"] = authoredPhonemes->toStdString();
    if (personaId && !personaId->isEmpty()) out["persona_id"] = personaId->toStdString();
    if (align) out["align"] = true;
    return out;
}

SynthesizeResponse SynthesizeResponse::fromJson(const nlohmann::json& object) {
    SynthesizeResponse r;
    r.wavPath = readText(object, "wav_path").value_or(QString());
    r.durationMs = readTruncatedInt(object, "duration_ms").value_or(0);
    r.voiceId = readText(object, "voice_id");
    r.locale = readText(object, "locale");
    // A target without its two required texts leaves the field unset and the rest of the response
    // is still read.
    if (const nlohmann::json* target = jsonMember(object, "pronunciation_target"))
        r.pronunciationTarget = tryParsePronunciationTarget(*target);
    r.g2pProfileId = readText(object, "g2p_profile_id");
    r.ttsModelId = readText(object, "tts_model_id");
    r.ttsArtifactId = readText(object, "tts_artifact_id");
    r.ttsVoiceId = readText(object, "tts_voice_id");
    r.fallbackReason = readText(object, "fallback_reason");
    r.inputMode = readText(object, "input_mode");
    r.nativeBackend = readText(object, "native_backend");
    r.personaId = readText(object, "persona_id");
    r.systemVoiceQuality = readText(object, "system_voice_quality");
    r.ttsRouteId = readText(object, "tts_route_id");
    r.ttsRouteVersion = readText(object, "tts_route_version");
    r.ttsCertificationVersion = readText(object, "tts_certification_version");
    r.resolvedStyleId = readText(object, "resolved_style_id");
    r.styleSha256 = readText(object, "style_sha256");
    r.nativeStderr = readText(object, "native_stderr");
    // A timeline without a source reads as absent, so this can stay unset although the key was
    // there.
    if (const nlohmann::json* timeline = jsonMember(object, "review_timeline"))
        r.reviewTimeline = reviewTimelineFromJson(*timeline);
    return r;
}

// Works on a copy and leaves this response as it was. A kept timeline is not rescaled to the new
// duration, so audio of another length needs a timeline passed with it, and passing none can't
// clear the old one.
SynthesizeResponse SynthesizeResponse::withAudio(const QString& newWavPath, int newDurationMs,
                                                 const std::optional<ReviewTimeline>& newTimeline) const {
    SynthesizeResponse copy = *this;
    copy.wavPath = newWavPath;
    copy.durationMs = newDurationMs;
    if (newTimeline) copy.reviewTimeline = newTimeline;
    return copy;
}

// The dots are part of the match, and so is the case: "x.compact.y" counts, "x.compact" and
// "x.Compact.y" don't.
bool SynthesizeResponse::isCompactSystemVoice() const {
    return voiceId && voiceId->contains(QLatin1String(".compact."));
}

// The same ten keys are written for each response, with null for what is unknown, so log entries
// keep one shape.
nlohmann::ordered_json SynthesizeResponse::routeDiagnostic() const {
    nlohmann::ordered_json out;
    // The locale the audio was made with wins over the one reported beside it.
    out["target_locale"] =
        pronunciationTarget ? nlohmann::ordered_json(pronunciationTarget->locale) : textOrNull(locale);
    out["route_id"] = textOrNull(ttsRouteId);
    out["route_version"] = textOrNull(ttsRouteVersion);
    out["certification_version"] = textOrNull(ttsCertificationVersion);
    out["backend"] = textOrNull(nativeBackend);
    out["artifact_revision"] = textOrNull(ttsArtifactId);
    out["resolved_style_id"] = textOrNull(resolvedStyleId);
    out["style_sha256"] = textOrNull(styleSha256);
    // Presence decides, not content: a set but empty ttsVoiceId still hides voiceId.
    out["voice_id"] = textOrNull(ttsVoiceId ? ttsVoiceId : voiceId);
    out["fallback_reason"] = textOrNull(fallbackReason);
    return out;
}

}  // namespace tarvello::app
