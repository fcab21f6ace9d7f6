/*
 * Probes the speech runtimes one after another and turns the findings into an exit status and a
 * JSON report. A failing probe adds a message and the next one still runs, so one report can show
 * several faults. The synthesis probe is optional, and its unset result counts as passed in
 * Result::ok.
 */
#include "synthesis_front/self_test.hpp"

#include <cstdlib>
#include <mutex>

#include <nlohmann/json.hpp>

#include "foundation/json_writers.hpp"
#include "ort/ort_runtime.hpp"
#include "phonetics/espeak.hpp"
#include "phonetics/pronunciation_target_resolver.hpp"
#include "phonetics/unicode_text.hpp"
#include "synthesis/neural_tts.hpp"

namespace tarvello::engine::SelfTest {

Result run(const std::optional<std::string>& voiceFolder, ort::OrtRuntime* runtime,
           const Phonemizer& phonemizer) {
    // Tests can pass their own runtime; the same one serves the load check and the synthesis
    // below.
    ort::OrtRuntime& ortRuntime = runtime ? *runtime : ort::OrtRuntime::shared();
    std::vector<std::string> messages;
    Result result;

    result.onnxruntime = ortRuntime.runtime() != nullptr;
    if (!result.onnxruntime) messages.push_back("onnxruntime: " + ortRuntime.loadError());

    try {
        const auto ipas =
            phonemizer ? phonemizer("bonjour", "fr-FR") : Espeak::textToWordIpasOrThrow("bonjour", "fr-FR");
        std::string joined;
        for (const auto& ipa : ipas) joined += ipa;
        // The word results are joined before trimming, so a list of blank strings fails just like
        // an empty list. An exception leaves the flag at its initial false.
        result.espeak = !unicode::trimWhiteSpace(joined).empty();
        if (!result.espeak)
            messages.push_back("espeak: phonemize returned empty (espeak-ng-data / phontab not found?)");
    } catch (const std::exception& error) {
        messages.push_back(std::string("espeak: ") + error.what());
    }

    // A blank folder counts as none: tts then stays unset and is reported as null, not false.
    const std::string folder = voiceFolder ? unicode::trimWhiteSpace(*voiceFolder) : "";
    if (!folder.empty()) {
        try {
            const auto target = PronunciationTargetResolver::resolve("en-US");
            NeuralPcm pcm;
            {
                // The model lock is held for the synthesis only and is released at the end of this
                // block, also when synthesizePiper throws.
                std::lock_guard<std::recursive_mutex> hold(ortRuntime.modelAccessLock());
                pcm = NeuralTts::synthesizePiper("test", target, folder, std::nullopt, std::nullopt,
                                                 {&ortRuntime, nullptr});
            }
            result.tts = !pcm.samples.empty();
            if (!*result.tts) messages.push_back("tts: Piper produced empty PCM");
        } catch (const std::exception& error) {
            result.tts = false;
            messages.push_back(std::string("tts: ") + error.what());
        }
    }
    if (!messages.empty()) {
        std::string joined;
        // Two failures read as "onnxruntime: ...; espeak: ...", with no separator in front of the
        // first.
        for (const auto& message : messages) joined += (joined.empty() ? "" : "; ") + message;
        result.error = joined;
    }
    return result;
}

std::string json(const Result& result) {
    try {
        nlohmann::json report = {
            {"ok", result.ok()},
            {"checks",
             {{"onnxruntime", result.onnxruntime},
              {"espeak", result.espeak},
              {"tts", result.tts ? nlohmann::json(*result.tts) : nlohmann::json(nullptr)}}}};
        if (result.error) report["error"] = *result.error;
        return writeCompactSortedJson(report);
    } catch (const std::exception&) {
        // A fixed literal needs no encoder, so the caller still gets a parseable report when
        // building the real one throws.
        return "{\"ok\":false,\"checks\":{\"onnxruntime\":false,\"espeak\":false,\"tts\":null},"
               "\"error\":\"selftest json encode failed\"}";
    }
}

Outcome runMode(const std::optional<std::string>& ttsModelDirArgument) {
    std::optional<std::string> folder = ttsModelDirArgument;
    // Only a missing argument falls back to the environment. An empty argument is kept, so it
    // switches the synthesis probe off even when the variable is set.
    if (!folder) {
        if (const char* env = std::getenv("QUINDLE_SELFTEST_TTS_DIR")) folder = std::string(env);
    }
    const Result result = run(folder);
    return {result.ok() ? 0 : 1, json(result) + "\n"};
}

}  // namespace tarvello::engine::SelfTest
