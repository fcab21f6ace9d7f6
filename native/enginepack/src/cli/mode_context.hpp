#pragma once
// What every mode gets from the entry: the read command line, the streams and the
// engine's parts. One mode a function; each returns the exit status.

#include <optional>
#include <string>

#include "cli/command_line.hpp"
#include "cli/engine_cli.hpp"
#include "cli/engine_io.hpp"
#include "wire/review_timeline.hpp"

namespace tarvello::engine {

struct ModeContext {
    const CommandLine& commandLine;
    EngineIO& io;
    const EngineServices& services;
    const SidecarLocator& locator;
};

int runSelfTest(ModeContext& context);
int runSynthesizeJson(ModeContext& context);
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

// Forced alignment of synthesised reference audio against its own text, through
// an analysis service of its own that is shut down before it answers: the
// reference form of the analysis timeline, or none (a failure is logged).
std::optional<ReviewTimeline> alignTargetExample(ModeContext& context, const std::string& wavPath,
                                                 const std::string& text, const std::string& languageCode);

// The text of a caught exception: its what(), or "unknown error".
std::string currentErrorText();

}  // namespace tarvello::engine
