/*
 * Reduces a synthesis reply to what the user is shown about the voice: a name, a face, a label and
 * a note on why the system voice spoke. EffectiveVoice::of makes the main decision, neural or
 * system, and fills in details from two fixed tables, one of personas and one of backend voices.
 * The label and face methods then read only that value and prefer the persona. The loading test
 * and the explanation work on the fallback reason codes that the reply carries.
 */
#include "services/reference_audio/effective_voice.hpp"

namespace tarvello::app {

namespace {

// A backend that has one voice of its own, with the picture and name to show for it.
struct BackendVoice {
    const char* backend;
    const char* avatar;
    const char* name;
};
constexpr BackendVoice kBackendVoices[] = {
    {"piper", "voice_piper", "Piper"},
    {"kokoro", "voice_kokoro", "Kokoro"},
};

// Gives null for an absent or unlisted backend. A found pointer refers to the constant table, so
// it stays valid and must not be freed.
const BackendVoice* backendVoice(const std::optional<QString>& backend) {
    if (!backend) return nullptr;
    for (const BackendVoice& v : kBackendVoices) {
        if (*backend == QLatin1String(v.backend)) return &v;
    }
    return nullptr;
}

}  // namespace

const QList<ReadingPersona>& ReadingPersonaRegistry::all() {
    // Built on the first call and kept, so references into the list stay valid for callers.
    static const QList<ReadingPersona> personas = {
        {"male-1", "Leo", PersonaVoiceKind::male, "persona_male_1"},
        {"female-1", "Maya", PersonaVoiceKind::female, "persona_female_1"},
        {"male-2", "Milo", PersonaVoiceKind::male, "persona_male_2"},
        {"female-2", "Nora", PersonaVoiceKind::female, "persona_female_2"},
    };
    return personas;
}

std::optional<ReadingPersona> ReadingPersonaRegistry::byId(const QString& id) {
    // Blanks around the id are dropped but case counts: " male-1 " finds Leo, "Male-1" finds
    // nobody.
    const QString key = id.trimmed();
    if (key.isEmpty()) return std::nullopt;
    for (const ReadingPersona& p : all()) {
        if (p.id == key) return p;
    }
    return std::nullopt;
}

bool TtsModelIds::isSystem(const std::optional<QString>& modelId) {
    if (!modelId) return true;
    const QString id = modelId->trimmed();
    return id.isEmpty() || id == QLatin1String("automatic") || id == QLatin1String("apple.avspeech") ||
           id == QLatin1String("windows.speech");
}

SynthesizeResponse voiceReplyFromMap(const QVariantMap& json) {
    const auto text = [&](const char* key) -> std::optional<QString> {
        const QVariant v = json.value(QLatin1String(key));
        // The type is checked because toString() would convert other values: a persona_id of 7 has
        // to read as absent, not as "7".
        if (v.typeId() != QMetaType::QString) return std::nullopt;
        return v.toString();
    };
    SynthesizeResponse reply;
    reply.nativeBackend = text("native_backend");
    reply.ttsModelId = text("tts_model_id");
    reply.fallbackReason = text("fallback_reason");
    reply.personaId = text("persona_id");
    reply.systemVoiceQuality = text("system_voice_quality");
    return reply;
}

EffectiveVoice EffectiveVoice::of(const std::optional<SynthesizeResponse>& reply, bool requestedEnhanced) {
    // With no reply yet, the voice that was asked for is shown as it is, without a fall-back.
    if (!reply) return requestedEnhanced ? plainEnhanced() : system();
    const std::optional<QString>& backend = reply->nativeBackend;
    // A named backend decides alone, whatever the model id or reason says. Without one, the voice
    // is neural only if the model is not a system one and no reason is given: model "piper" with
    // reason "model_files_missing" counts as the system voice.
    const bool neural = backend ? *backend != QLatin1String("system")
                                : !TtsModelIds::isSystem(reply->ttsModelId) && !reply->fallbackReason;
    if (neural) {
        EffectiveVoice v{.enhanced = true};
        // Persona ids count only for this backend or an unnamed one, so a "piper" reply that
        // carries a persona id still shows as Piper.
        if (!backend || *backend == QLatin1String("supertonic")) {
            v.persona = ReadingPersonaRegistry::byId(reply->personaId.value_or(QString()));
        }
        // A neural reply with neither a known persona nor a listed backend stays a plain enhanced
        // voice, without name or picture.
        if (!v.persona) {
            if (const BackendVoice* bv = backendVoice(backend)) {
                v.avatarAsset = QString::fromLatin1(bv->avatar);
                v.voiceName = QString::fromLatin1(bv->name);
            }
        }
        return v;
    }
    // A reason in the reply marks a fall-back even if the caller did not say that an enhanced
    // voice was wanted.
    return {.enhanced = false,
            .fellBack = requestedEnhanced || reply->fallbackReason.has_value(),
            .fallbackReason = reply->fallbackReason,
            .systemVoiceQuality = reply->systemVoiceQuality};
}

EffectiveVoice EffectiveVoice::forBackend(const QString& backend) {
    const BackendVoice* bv = backendVoice(backend);
    if (!bv) return system();
    return {.avatarAsset = QString::fromLatin1(bv->avatar),
            .voiceName = QString::fromLatin1(bv->name),
            .enhanced = true};
}

EffectiveVoice EffectiveVoice::forPersona(const ReadingPersona& persona) {
    return {.persona = persona, .enhanced = true};
}

QString EffectiveVoice::label(const AppLocalizations& texts) const {
    if (persona) return persona->displayName;
    // voiceName is not used here: a Piper voice gets the general enhanced label, and its name
    // appears only through semanticLabel().
    return enhanced ? texts.readingVoiceEnhancedSingle() : texts.engineTtsSystem();
}

QString EffectiveVoice::semanticLabel(const AppLocalizations& texts) const {
    if (persona) return texts.readingVoiceNamed(persona->displayName);
    return voiceName ? texts.readingVoiceNamed(*voiceName) : QString();
}

std::optional<QString> EffectiveVoice::faceAsset() const {
    // A persona without a picture falls through to avatarAsset, so an empty path is not returned
    // for it.
    if (persona && !persona->avatarAsset.isEmpty()) return persona->avatarAsset;
    return avatarAsset;
}

bool EffectiveVoice::hasFace() const {
    return faceAsset().has_value();
}

bool exampleVoiceIsLoading(const std::optional<QString>& downloadingId,
                           const std::optional<EffectiveVoice>& voice, ReadingVoiceMode storedMode) {
    if (!downloadingId || storedMode != ReadingVoiceMode::enhanced) return false;
    const std::optional<QString> reason = voice ? voice->fallbackReason : std::nullopt;
    // Any other reason, such as "language_unsupported", means that the missing download is not
    // what held the enhanced voice back.
    if (reason && *reason != QLatin1String("model_not_downloaded")) return false;
    // No voice yet, or a system voice without a reason, still counts as loading; an enhanced voice
    // ends it.
    return !(voice && voice->enhanced);
}

std::optional<QString> fallbackVoiceExplanation(const AppLocalizations& texts,
                                                const std::optional<QString>& reason, bool downloading,
                                                bool enhancedAvailable, bool fellBack,
                                                const std::optional<QString>& voiceQuality) {
    const bool noReason = !reason || reason->isEmpty();
    // Tested before the quality note, so a fall-back without a reason gets the general text even
    // when the voice quality is "default".
    if (fellBack && noReason) return texts.exampleVoiceFallbackGeneric();
    if (noReason) {
        if (voiceQuality == QStringLiteral("default")) {
            return enhancedAvailable ? texts.exampleVoiceEnhancedAvailable()
                                     : texts.exampleVoiceSystemBasic();
        }
        return std::nullopt;
    }
    const QString& r = *reason;
    // Must stand before the plain "model_not_downloaded" case below, which would otherwise answer
    // for a running download too.
    if (r == QLatin1String("model_not_downloaded") && downloading) return texts.exampleVoiceLoading();
    if (r == QLatin1String("coreml_runtime_unavailable") || r == QLatin1String("onnxruntime_unavailable")) {
        return texts.exampleVoiceFallbackRuntime();
    }
    if (r == QLatin1String("model_files_missing")) return texts.exampleVoiceFallbackFilesMissing();
    if (r == QLatin1String("model_not_downloaded")) return texts.exampleVoiceFallbackNotDownloaded();
    if (r == QLatin1String("language_unsupported")) return texts.exampleVoiceFallbackLanguage();
    // Reason codes not listed above end here, so a new code gets the general note until it has a
    // text of its own.
    return texts.exampleVoiceFallbackGeneric();
}

}  // namespace tarvello::app
