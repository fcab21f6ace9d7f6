/*
 * Describes the models in use as plain records and answers which speech model a request gets. A
 * snapshot joins the speech recognition, pronunciation, coach and speech output records into one
 * bundle, built from the runtimes and ids the caller passes in. Speech resolution settles on one
 * model whatever was asked for and reports an unmet request as a reason. Nothing here loads or
 * probes a model, and the functions keep no state that changes between calls.
 */
#include "synthesis/model_registry.hpp"

#include "phonetics/unicode_text.hpp"

namespace tarvello::engine {

namespace {

ModelInfo coachModelInfo(GrammarProvider provider) {
    // These defaults cover the provider none as well, which changes only the status: its record
    // still appears, with a name ending in "_Coach_none" and marked inactive.
    std::string suffix = "none";
    std::string status = "active";
    switch (provider) {
        case GrammarProvider::none:
            status = "inactive";
            break;
        case GrammarProvider::foundationModels:
            suffix = "FM";
            break;
        case GrammarProvider::anthropic:
            suffix = "Anthropic";
            break;
        case GrammarProvider::pythonFallback:
            suffix = "LocalLLM";
            break;
    }
    ModelInfo info;
    info.name = std::string(ModelRegistry::bundleBrand) + "_Coach_" + suffix;
    info.version = ModelRegistry::coachModelVersion;
    info.kind = "coach";
    info.runtime = suffix;
    info.status = status;
    return info;
}

// The runtime text goes into both the name and the runtime field, so a different runtime also
// renames the model: part "ASR" with runtime "x" gives the brand followed by "_ASR_x".
ModelInfo activeModel(const std::string& part, const char* version, const char* kind,
                      const std::string& runtime) {
    ModelInfo info;
    info.name = std::string(ModelRegistry::bundleBrand) + "_" + part + "_" + runtime;
    info.version = version;
    info.kind = kind;
    info.runtime = runtime;
    info.status = "active";
    return info;
}

}  // namespace

ModelBundleInfo ModelRegistry::snapshot(GrammarProvider grammarProvider, const std::string& asrRuntime,
                                        const std::string& pronunRuntime, const std::string& activeTtsModelId,
                                        const std::optional<std::string>& activeTtsVoiceId,
                                        const std::optional<std::string>& fallbackReason) {
    // Filled by position, so the values must follow the field order of ModelBundleInfo. The coach
    // entry is present even when it is inactive.
    return ModelBundleInfo{
        bundleBrand,
        bundleVersion,
        {activeModel("ASR", asrModelVersion, "asr", asrRuntime),
         activeModel("Pronun", pronunModelVersion, "pronun", pronunRuntime), coachModelInfo(grammarProvider),
         TtsModelRegistry::modelInfo(activeTtsModelId, activeTtsVoiceId, fallbackReason)}};
}

// Built on the first call and kept for the life of the program, so callers may hold the reference.
// The list does not steer resolve, which never consults it.
const std::vector<std::string>& TtsModelRegistry::allModelIds() {
    static const std::vector<std::string> ids = {"automatic",
                                                 "apple.avspeech",
                                                 "kokoro.82m",
                                                 "piper.en_US.lessac.medium",
                                                 "piper.en_GB.rp.medium",
                                                 "piper.fr_FR.standard.medium",
                                                 "piper.ru_RU.standard.medium",
                                                 "piper.es_ES.standard.medium",
                                                 "piper.es_MX.standard.medium"};
    return ids;
}

// Only the id, name, voice and fallback reason come from the arguments; the other fields are the
// same for every id. An id missing from allModelIds is not rejected but copied into the record.
ModelInfo TtsModelRegistry::modelInfo(const std::string& activeModelId,
                                      const std::optional<std::string>& activeVoiceId,
                                      const std::optional<std::string>& fallbackReason) {
    ModelInfo info;
    info.id = activeModelId;
    info.name = activeModelId;
    // The ids and runtime stay what peers know; the description says what really speaks here.
    info.displayName = "eSpeak NG system voices";
    info.source = "eSpeak NG";
    info.version = ModelRegistry::ttsModelVersion;
    info.kind = "tts";
    info.runtime = "avfoundation";
    info.status = "active";
    info.voiceId = activeVoiceId;
    info.fallbackReason = fallbackReason;
    info.languages =
        std::vector<std::string>{"en-US", "en-GB", "en-AU", "fr-FR", "ru-RU", "es-ES", "lt-LT", "nl-NL"};
    info.license = "platform";
    return info;
}

// The model and runtime in the result are fixed, and the target is not used. The request can
// change nothing but the fallback reason.
TtsModelRegistry::Resolution TtsModelRegistry::resolve(const std::optional<std::string>& requestedModelId,
                                                       const PronunciationTarget&) {
    Resolution result{appleModelId, std::nullopt, "avfoundation", std::nullopt};
    if (!requestedModelId) return result;
    const std::string id = unicode::trimWhiteSpace(*requestedModelId);
    // A blank request, the automatic id and the id already chosen count as fulfilled. " kokoro.82m
    // " is trimmed to "kokoro.82m", which is none of these, so it gets the reason while the result
    // keeps appleModelId.
    if (!id.empty() && id != automaticModelId && id != appleModelId)
        result.fallbackReason = "requested_model_unavailable";
    return result;
}

// Recommended and fallback model are the same on each platform. The platform selects only the
// reason, by an exact match: "Windows" with a capital gets the other text.
std::map<std::string, std::string> TtsModelRegistry::recommendation(const PronunciationTarget& target,
                                                                    const std::string& platform) {
    return {{"recommended_tts_model_id", appleModelId},
            {"fallback_tts_model_id", appleModelId},
            {"reason", platform == "windows" ? "no_benchmarked_windows_pack_installed"
                                             : "apple_system_tts_is_current_proven_fallback"},
            {"target_locale", target.locale},
            {"g2p_profile_id", target.g2pProfileId}};
}

}  // namespace tarvello::engine
