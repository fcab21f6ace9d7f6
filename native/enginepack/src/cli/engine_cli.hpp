#pragma once
// engined's entry: the mode is element 1 of the arguments, tested in a fixed
// order; each mode writes one result to stdout (nothing when it fails) and its
// diagnostics to stderr, and returns the exit status: 0 success, 1 failed work,
// usage or a rejected option, 2 an unreadable stdin request.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/analysis_engine.hpp"
#include "cli/engine_io.hpp"
#include "cli/sidecar_settings.hpp"

namespace tarvello::engine {

inline constexpr const char* kEnginedVersionLine = "engined 0.2.0";
extern const char* const kEnginedUsage;

// What a mode served by another part of the engine hands back.
struct ModeOutcome {
    int status = 0;
    std::string output;  // written with "\n" to stdout when status is 0
    std::string error;   // written as it is to stderr when not empty
};

// The parts of the engine the modes call. A mode whose part is missing is not
// offered: its name falls through to the usage text.
struct EngineServices {
    AnalysisEngineFactory makeAnalysisEngine;              // --analyze, --warmup, --stream, --benchmark
    std::function<std::string()> calibrationJson;          // --calibration: the table, pretty-printed
    std::function<std::string()> coachingAvailability;     // the availability word
    std::function<ModeOutcome(const std::string& stdinText)> generateCoachingJson;
    // Settles the sidecars; the process's own environment and folders when absent.
    std::optional<SidecarLocator> locator;
    // Where stream chunks are staged; the private temporary folder when absent.
    std::optional<std::filesystem::path> stagingFolder;
};

class QuindleEngineCLI {
  public:
    static int run(const std::vector<std::string>& args, EngineIO& io, const EngineServices& services);
};

}  // namespace tarvello::engine
