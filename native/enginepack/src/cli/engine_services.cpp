#include "cli/engine_services.hpp"

namespace tarvello::engine {

// The analysis service, the calibration table and the coaching model join here
// as they become part of the engine; until then their modes are not offered.
EngineServices defaultEngineServices() { return EngineServices{}; }

}  // namespace tarvello::engine
