// Modes answered by other parts of the engine: the calibration table and the
// coaching model's availability and content.
#include "cli/mode_context.hpp"

namespace tarvello::engine {

int runCalibration(ModeContext& context) {
    context.io.write(context.services.calibrationJson() + "\n");
    return 0;
}

int runCoachingAvailable(ModeContext& context) {
    context.io.write(context.services.coachingAvailability() == "available" ? "true\n" : "false\n");
    return 0;
}

int runCoachingAvailability(ModeContext& context) {
    context.io.write(context.services.coachingAvailability() + "\n");
    return 0;
}

int runGenerateCoachingJson(ModeContext& context) {
    ModeOutcome outcome = context.services.generateCoachingJson(context.io.readAll());
    if (!outcome.error.empty()) context.io.writeError(outcome.error);
    if (outcome.status != 0) return outcome.status;
    context.io.write(outcome.output + "\n");
    return 0;
}

}  // namespace tarvello::engine
