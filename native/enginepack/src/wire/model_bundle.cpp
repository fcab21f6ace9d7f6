#include "wire/model_bundle_json.hpp"

namespace tarvello::engine {

TV_WIRE_INSTANTIATE_CODING(ModelInfo)
TV_WIRE_INSTANTIATE_CODING(ModelBundleInfo)

}  // namespace tarvello::engine
