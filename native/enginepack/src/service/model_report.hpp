#pragma once
// The model bundle every analysis reports: recogniser, pronunciation model,
// coach (grammar) model and the speech-synthesis entry of the system voices.

#include "service/grammar.hpp"
#include "wire/model_bundle.hpp"

namespace tarvello::engine {

ModelBundleInfo serviceModelBundle(GrammarProvider grammarProvider);

}  // namespace tarvello::engine
