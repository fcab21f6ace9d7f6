// Modes answered by other parts of the engine: the calibration table and the
// coaching model's availability and content.
#include "cli/mode_context.hpp"

namespace tarvello::engine {

int runCalibration(ModeContext& context) {
    context.io.write(context.services.calibrationJson() + "\n");
    return 0;
}

namespace {
int runServed(ModeContext& context, const ServedMode& mode, bool readsStdin) {
    ModeOutcome outcome = mode(readsStdin ? context.io.readAll() : std::string());
    if (!outcome.error.empty()) context.io.writeError(outcome.error);
    if (outcome.status != 0) return outcome.status;
    context.io.write(outcome.output);
    return 0;
}
}  // namespace

int runCoachingAvailable(ModeContext& context) {
    return runServed(context, context.services.coachingAvailable, false);
}

int runCoachingAvailability(ModeContext& context) {
    return runServed(context, context.services.coachingAvailability, false);
}

int runGenerateCoachingJson(ModeContext& context) {
    return runServed(context, context.services.generateCoachingJson, true);
}

}  // namespace tarvello::engine
