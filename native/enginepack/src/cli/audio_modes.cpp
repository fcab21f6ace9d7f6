// --stretch-wav-json and --denoise-preview: audio helpers without recognizers.
#include <filesystem>

#include "audio/audio_prep.hpp"
#include "audio/audio_stretch.hpp"
#include "audio/wav_writer.hpp"
#include "cli/mode_context.hpp"
#include "cli/preprocessing.hpp"
#include "cli/staged_audio.hpp"
#include "foundation/json_writers.hpp"
#include "wire/synthesis_records_json.hpp"
#include "wire/wire_coding.hpp"

namespace tarvello::engine {

int runStretchWavJson(ModeContext& context) {
    StretchWavRequest request;
    try {
        request = fromJsonText<StretchWavRequest>(context.io.readAll());
    } catch (...) {
        context.io.writeError("engined --stretch-wav-json bad request: " + currentErrorText() + "\n");
        return 2;
    }
    try {
        StretchedAudio stretched = AudioStretch().stretch(request.wavPath, request.factor, request.outPath);
        StretchWavResponse response{stretched.wavPath, stretched.durationMs, stretched.factor,
                                    stretched.cached};
        context.io.write(writePrettySortedJson(toJson(response)) + "\n");
        return 0;
    } catch (...) {
        context.io.writeError("engined --stretch-wav-json failed: " + currentErrorText() + "\n");
        return 1;
    }
}

int runDenoisePreview(ModeContext& context) {
    const CommandLine& line = context.commandLine;
    int level = parseDenoiseLevel(line.optionValue("--denoise-level", "0").value_or("0"));
    std::optional<double> explicitHz;
    if (auto text = line.optionValue("--high-pass-hz")) explicitHz = parseHighPassHz(*text);
    // A rejected setting is not refused here: the learner hears what was asked,
    // without the high-pass that could not be honoured.
    ResolvedHighPass resolved = resolveHighPassHz(level, explicitHz);
    std::optional<double> highPass = resolved.error ? std::nullopt : resolved.frequency;

    try {
        std::filesystem::path out;
        if (auto given = line.optionValue("--out")) {
            out = *given;
        } else {
            out = privateTemporaryFolder() / ("qd-denoise-preview-" + newUuidUpperCase() + ".wav");
        }
        AudioPrep::PreviewAudio preview = AudioPrep::denoisedPreview(line.at(2), highPass, level);
        AudioPrep::writePcm16Wav(preview.samples, preview.sampleRate, out);
        context.io.write(out.string() + "\n");
        return 0;
    } catch (...) {
        context.io.writeError("engined --denoise-preview failed: " + currentErrorText() + "\n");
        return 1;
    }
}

}  // namespace tarvello::engine
