#include "service/model_report.hpp"

#include "synthesis/model_registry.hpp"

namespace tarvello::engine {

ModelBundleInfo serviceModelBundle(std::string_view grammarProviderRawValue) {
    GrammarProvider provider = GrammarProvider::none;
    if (grammarProviderRawValue == "foundation-models") provider = GrammarProvider::foundationModels;
    if (grammarProviderRawValue == "anthropic") provider = GrammarProvider::anthropic;
    if (grammarProviderRawValue == "python-fallback") provider = GrammarProvider::pythonFallback;
    // The recogniser and the pronunciation model report the runtime their
    // calibration names; the system voices are the speech-synthesis entry.
    return ModelRegistry::snapshot(provider, "ANE", "ANE", TtsModelRegistry::appleModelId, std::nullopt, std::nullopt);
}

}  // namespace tarvello::engine
