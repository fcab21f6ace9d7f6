#pragma once
// The model bundle every analysis reports: recogniser, pronunciation model,
// coach (grammar) model and the speech-synthesis entry of the system voices.

#include <string_view>

#include "wire/model_bundle.hpp"

namespace tarvello::engine {

// The provider by its raw value ("none", "foundation-models", ...): the
// language-model features and the model registry each declare the provider
// type, so this header names neither.
ModelBundleInfo serviceModelBundle(std::string_view grammarProviderRawValue);

}  // namespace tarvello::engine
