#pragma once
// One model file opened for a neural render: its session obtained under the model
// lock, runs that report runtime failures as NeuralTtsError, and the engine's
// default phonemiser.
#include <string>
#include <vector>

#include "ort/ort_runtime.hpp"
#include "synthesis/neural_tts.hpp"

namespace tarvello::engine {

class NeuralSession {
  public:
    // Throws runtimeUnavailable or inferenceFailed when the session cannot be had.
    NeuralSession(const NeuralTts::Environment& environment, std::string modelPath);

    const std::vector<ort::OrtRuntime::TensorInfo>& inputs() const { return inputs_; }

    // The floats of the first output that has any (NaN as 0, infinities as full
    // scale); emptyAudio when none has.
    std::vector<float> runForSamples(const std::vector<ort::OrtRuntime::InputSpec>& inputs);

    ort::OrtRuntime& runtime() { return runtime_; }

  private:
    ort::OrtRuntime& runtime_;
    std::string modelPath_;
    std::vector<ort::OrtRuntime::TensorInfo> inputs_;
};

namespace NeuralTts {
ort::OrtRuntime& runtimeOf(const Environment& environment);
// eSpeak NG with the bundled pronunciation overrides unless the environment names one.
Phonemizer phonemizerOf(const Environment& environment);
// Words joined with single spaces.
std::string joinWords(const std::vector<std::string>& words);
// The per-word IPA joined with single spaces.
std::string phonemeText(const Environment& environment, std::string_view text,
                        const PronunciationTarget& target);
}  // namespace NeuralTts

}  // namespace tarvello::engine
