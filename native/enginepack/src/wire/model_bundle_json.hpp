#pragma once
// The JSON coding of model bundle: include this where they are read or written.

#include "wire/model_bundle.hpp"
#include "wire/wire_coding.hpp"

namespace tarvello::engine {

TV_WIRE_EXTERN_CODING(ModelInfo)
TV_WIRE_EXTERN_CODING(ModelBundleInfo)

}  // namespace tarvello::engine
