#include "cli/engine_services.hpp"

#include "cli/sidecar_analysis_engine.hpp"
#include "coaching/coaching_modes.hpp"
#include "foundation/json_writers.hpp"
#include "scoring/calibration.hpp"

namespace tarvello::engine {

namespace {
ModeOutcome outcomeOf(CoachingModes::ModeOutput output) {
    return {output.status, std::move(output.standardOutput), std::move(output.standardError)};
}
}  // namespace

EngineServices defaultEngineServices() {
    EngineServices services;
    services.makeAnalysisEngine = makeSidecarAnalysisEngine;
    services.calibrationJson = [] { return writePrettySortedJson(toJson(Calibration::phase3aDefaults())); };
    services.coachingAvailable = [](const std::string&) {
        return outcomeOf(CoachingModes::coachingAvailable());
    };
    services.coachingAvailability = [](const std::string&) {
        return outcomeOf(CoachingModes::coachingAvailability());
    };
    services.generateCoachingJson = [](const std::string& input) {
        return outcomeOf(CoachingModes::generateCoachingJson(input));
    };
    services.synthesizeJson = [](const std::string& input, const SynthesizeJsonMode::Flags& flags,
                                 const SynthesizeJsonMode::Aligner& aligner) {
        return SynthesizeJsonMode::run(input, flags, aligner);
    };
    services.selfTest = SelfTest::runMode;
    return services;
}

}  // namespace tarvello::engine
