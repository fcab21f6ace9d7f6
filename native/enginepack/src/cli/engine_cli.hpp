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
#include "synthesis_front/self_test.hpp"
#include "synthesis_front/synthesize_json_mode.hpp"

namespace tarvello::engine {

inline constexpr const char* kEnginedVersionLine = "engined 0.2.0";
extern const char* const kEnginedUsage;

// What a mode served by another part of the engine hands back; both texts are
// written as they stand (each already ends with its line break).
struct ModeOutcome {
    int status = 0;
    std::string output;  // stdout, only when status is 0
    std::string error;   // stderr
};
using ServedMode = std::function<ModeOutcome(const std::string& stdinText)>;
// --synthesize-json: the request read from stdin, the command line's flags, and
// the forced alignment of aligned requests (none when no analysis service exists).
using SynthesizeJsonService = std::function<SynthesizeJsonMode::Outcome(
    const std::string& stdinText, const SynthesizeJsonMode::Flags& flags,
    const SynthesizeJsonMode::Aligner& aligner)>;
// --selftest: the value of --tts-model-dir, when given.
using SelfTestService = std::function<SelfTest::Outcome(const std::optional<std::string>& ttsModelDir)>;

// The parts of the engine the modes call. A mode whose part is missing is not
// offered: its name falls through to the usage text.
struct EngineServices {
    AnalysisEngineFactory makeAnalysisEngine;      // --analyze, --warmup, --stream, --benchmark
    std::function<std::string()> calibrationJson;  // --calibration: the table, pretty-printed
    ServedMode coachingAvailable;                  // reads no stdin
    ServedMode coachingAvailability;               // reads no stdin
    ServedMode generateCoachingJson;
    SynthesizeJsonService synthesizeJson;
    SelfTestService selfTest;
    // Settles the sidecars; the process's own environment and folders when absent.
    std::optional<SidecarLocator> locator;
    // Where stream chunks are staged; the private temporary folder when absent.
    std::optional<std::filesystem::path> stagingFolder;
};

class QuindleEngineCLI {
  public:
    static int run(const std::vector<std::string>& args, EngineIO& io, const EngineServices& services);
    // Whether the mode `args` select ends the process as soon as its result is
    // written, without the exit-time teardown (--selftest, --synthesize-json).
    static bool endsProcessAtOnce(const std::vector<std::string>& args, const EngineServices& services);
};

}  // namespace tarvello::engine
