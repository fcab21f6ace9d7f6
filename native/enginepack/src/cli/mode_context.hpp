#pragma once
// What every mode gets from the entry: the read command line, the streams and the
// engine's parts. One mode a function; each returns the exit status.

#include "cli/command_line.hpp"
#include "cli/engine_cli.hpp"
#include "cli/engine_io.hpp"

namespace tarvello::engine {

struct ModeContext {
    const CommandLine& commandLine;
    EngineIO& io;
    const EngineServices& services;
    const SidecarLocator& locator;
};

int runEspeak(ModeContext& context);
int runEspeakJson(ModeContext& context);
int runEspeakJsonl(ModeContext& context);
int runStretchWavJson(ModeContext& context);
int runDenoisePreview(ModeContext& context);
int runCalibration(ModeContext& context);
int runCoachingAvailable(ModeContext& context);
int runCoachingAvailability(ModeContext& context);
int runGenerateCoachingJson(ModeContext& context);
int runAnalyze(ModeContext& context);
int runWarmup(ModeContext& context);
int runStream(ModeContext& context);
int runBenchmark(ModeContext& context);

// The text of a caught exception: its what(), or "unknown error".
std::string currentErrorText();

}  // namespace tarvello::engine
