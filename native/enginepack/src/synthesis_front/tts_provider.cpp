/*
 * Offers the Synthesizer through the provider's methods: voice lists are converted from its system
 * voices, and requests become options for its synthesize call, whose errors pass through.
 */
#include "synthesis_front/tts_provider.hpp"

#include "synthesis/model_registry.hpp"

namespace tarvello::engine {

std::string SystemVoiceTtsProvider::modelId() const {
    return TtsModelRegistry::appleModelId;
}

std::vector<TtsVoice> SystemVoiceTtsProvider::listVoices(const PronunciationTarget& target) const {
    std::vector<TtsVoice> voices;
    for (const auto& voice : synthesizer_.systemVoices().listVoices(target.locale))
        voices.push_back({voice.identifier, voice.language, voice.name, voice.quality});
    return voices;
}

SynthesizedAudio SystemVoiceTtsProvider::synthesize(const TtsSynthesisRequest& request) const {
    // Fields not set here keep their defaults. No persona is passed on, so a request for Kokoro
    // ends in persona_missing.
    SynthesisOptions options;
    options.requestedModelId = request.requestedModelId;
    options.voiceId = request.voiceId;
    options.rate = request.rate;
    options.outPath = request.outPath;
    return synthesizer_.synthesize(request.text, request.target, options);
}

}  // namespace tarvello::engine
