#include "service/model_report.hpp"

namespace tarvello::engine {

namespace {

// The speech-synthesis side keeps the shared model registry; until it is part
// of the engine, the service states the four entries itself.
ModelInfo active(const std::string& part, const std::string& kind) {
    ModelInfo info;
    info.name = "PemberwickVantor_" + part + "_ANE";
    info.version = "0.1";
    info.kind = kind;
    info.runtime = "ANE";
    info.status = "active";
    return info;
}

ModelInfo coach(GrammarProvider provider) {
    std::string suffix = "none";
    if (provider == GrammarProvider::foundationModels) suffix = "FM";
    if (provider == GrammarProvider::anthropic) suffix = "Anthropic";
    if (provider == GrammarProvider::pythonFallback) suffix = "LocalLLM";
    ModelInfo info;
    info.name = "PemberwickVantor_Coach_" + suffix;
    info.version = "0.1";
    info.kind = "coach";
    info.runtime = suffix;
    info.status = provider == GrammarProvider::none ? "inactive" : "active";
    return info;
}

ModelInfo systemVoices() {
    ModelInfo info;
    info.id = "apple.avspeech";
    info.name = "apple.avspeech";
    info.displayName = "Apple system voices";
    info.source = "AVFoundation AVSpeechSynthesizer";
    info.version = "0.9";
    info.kind = "tts";
    info.runtime = "avfoundation";
    info.status = "active";
    info.languages = std::vector<std::string>{"en-US", "en-GB", "en-AU", "fr-FR", "ru-RU", "es-ES", "lt-LT", "nl-NL"};
    info.license = "platform";
    return info;
}

}  // namespace

ModelBundleInfo serviceModelBundle(GrammarProvider grammarProvider) {
    return {"PemberwickVantor", "0.1", {active("ASR", "asr"), active("Pronun", "pronun"), coach(grammarProvider), systemVoices()}};
}

}  // namespace tarvello::engine
