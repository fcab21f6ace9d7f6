// --synthesize-json and --selftest: reference speech and the check of the
// engine's run-time libraries, both answered by the synthesis front door.
#include "cli/mode_context.hpp"

namespace tarvello::engine {

int runSynthesizeJson(ModeContext& context) {
    const CommandLine& line = context.commandLine;
    const SynthesizeJsonMode::Flags flags{line.flag("--audit"),
                                          line.flag("--allow-experimental-accent-routes")};
    SynthesizeJsonMode::Aligner aligner;
    if (context.services.makeAnalysisEngine) {
        aligner = [&context](const std::string& wavPath, const std::string& text,
                             const std::string& languageCode) {
            return alignTargetExample(context, wavPath, text, languageCode);
        };
    }
    const SynthesizeJsonMode::Outcome outcome =
        context.services.synthesizeJson(context.io.readAll(), flags, aligner);
    if (!outcome.stderrText.empty()) context.io.writeError(outcome.stderrText);
    if (outcome.status != 0) return outcome.status;
    context.io.write(outcome.stdoutText);
    return 0;
}

int runSelfTest(ModeContext& context) {
    const SelfTest::Outcome outcome =
        context.services.selfTest(context.commandLine.optionValue("--tts-model-dir"));
    context.io.write(outcome.stdoutText);
    return outcome.status;
}

}  // namespace tarvello::engine
