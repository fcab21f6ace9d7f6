#pragma once
// engined --selftest: ONNX Runtime loads, eSpeak NG phonemises, and (with a
// voice folder) one Piper synthesis produces audio. One compact JSON line.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wire/synthesis_records.hpp"

namespace tarvello::ort {
class OrtRuntime;
}

namespace tarvello::engine::SelfTest {

struct Result {
    bool onnxruntime = false;
    bool espeak = false;
    std::optional<bool> tts;
    std::optional<std::string> error;
    bool ok() const { return onnxruntime && espeak && tts.value_or(true); }
};

// Word IPAs of a text for a language, throwing when eSpeak NG cannot be used.
using Phonemizer = std::function<std::vector<std::string>(std::string_view text, std::string_view language)>;

// Defaults: the shared ONNX Runtime and the engine's eSpeak NG.
Result run(const std::optional<std::string>& voiceFolder, ort::OrtRuntime* runtime = nullptr,
           const Phonemizer& phonemizer = nullptr);

// Compact, keys sorted; "tts" null when not run, "error" only with an error.
std::string json(const Result& result);

struct Outcome {
    int status = 0;
    std::string stdoutText;  // the report and "\n"
};

// The mode: --tts-model-dir's value, else $QUINDLE_SELFTEST_TTS_DIR.
Outcome runMode(const std::optional<std::string>& ttsModelDirArgument);

}  // namespace tarvello::engine::SelfTest
