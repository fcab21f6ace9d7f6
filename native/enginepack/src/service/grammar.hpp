#pragma once
// The grammar check behind an analysis. This platform has no on-device
// language model: the foundation-models provider reports itself unavailable,
// and the remaining providers arrive with the language-model features.

#include <stdexcept>
#include <string>
#include <vector>

#include "wire/analysis_result.hpp"

namespace tarvello::engine {

enum class GrammarProvider { none, foundationModels, anthropic, pythonFallback };

// "none", "foundation-models", "anthropic", "python-fallback".
std::string grammarProviderRawValue(GrammarProvider provider);

class GrammarUnavailableError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

namespace Grammar {

// Empty for the provider none and for a text that is blank once trimmed;
// throws GrammarUnavailableError for a provider this engine cannot run.
std::vector<GrammarError> analyze(const std::string& text, GrammarProvider provider);

}  // namespace Grammar

}  // namespace tarvello::engine
