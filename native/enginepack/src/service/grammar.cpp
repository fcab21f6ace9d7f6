#include "service/grammar.hpp"

#include "phonetics/unicode_text.hpp"

namespace tarvello::engine {

std::string grammarProviderRawValue(GrammarProvider provider) {
    switch (provider) {
        case GrammarProvider::none: return "none";
        case GrammarProvider::foundationModels: return "foundation-models";
        case GrammarProvider::anthropic: return "anthropic";
        case GrammarProvider::pythonFallback: return "python-fallback";
    }
    return "none";
}

std::vector<GrammarError> Grammar::analyze(const std::string& text, GrammarProvider provider) {
    if (provider == GrammarProvider::none || unicode::trimWhiteSpace(text).empty()) return {};
    if (provider == GrammarProvider::foundationModels)
        throw GrammarUnavailableError("foundation-models: device_not_eligible");
    throw GrammarUnavailableError(grammarProviderRawValue(provider) + ": provider unavailable");
}

}  // namespace tarvello::engine
