#include "cli/engine_services.hpp"

#include "foundation/json_writers.hpp"
#include "scoring/calibration.hpp"

namespace tarvello::engine {

// The analysis service and the coaching model join here as they become part of
// the engine; until then their modes are not offered.
EngineServices defaultEngineServices() {
    EngineServices services;
    services.calibrationJson = [] { return writePrettySortedJson(toJson(Calibration::phase3aDefaults())); };
    return services;
}

}  // namespace tarvello::engine
