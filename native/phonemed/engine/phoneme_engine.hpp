#pragma once
// The phoneme engine: loads every model of the bundle layout into ONNX Runtime at creation, then turns mono
// 16 kHz samples into per-frame logits, their argmax ids and a greedy CTC reading. The model takes one float
// input [1, N] (named "input_values" in the usual wav2vec2 export, otherwise the model's only input) and
// gives an output named "logits" of shape [1, T, V] or [T, V], in float, half or double precision. An export
// that also takes "attention_mask" gets ones over the whole input, so it sees what a model without one sees.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/bundle.hpp"
#include "ort/ort_runtime.hpp"

namespace tarvello::phonemed {

// Failures of the domain "phonemed" with their numeric codes.
class PhonemedError : public std::runtime_error {
  public:
    PhonemedError(int code, const std::string& description);
    int code() const { return code_; }
    const std::string& description() const { return description_; }

  private:
    int code_;
    std::string description_;
};

class PhonemeEngineError : public std::runtime_error {
  public:
    enum class Kind { bundleNotUsable, audioTooShort };
    static PhonemeEngineError bundleNotUsable(const std::string& dir);
    static PhonemeEngineError audioTooShort(int64_t count);
    Kind kind() const { return kind_; }

  private:
    PhonemeEngineError(Kind kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}
    Kind kind_;
};

// Parsed from QUINDLE_PHONEME_COMPUTE_UNITS and reported; ONNX Runtime's CPU provider runs every value.
enum class ComputeUnits { cpuOnly, cpuAndGPU, cpuAndNeuralEngine, all };
ComputeUnits phonemeEngineComputeUnits(const Environment& environment);
std::string computeUnitsName(ComputeUnits units);

inline constexpr int64_t kMinimumSamples = 32;
inline constexpr const char* kFlexLabel = "flex";

struct LogitsArray {
    std::vector<int64_t> shape;
    std::vector<float> values;  // row-major
};

struct ExtractedLogits {
    std::vector<float> logits;  // frames × vocabSize, frame-major
    int64_t frames = 0;
    int64_t vocabSize = 0;
    std::vector<int32_t> predictedIds;
};

// trimToFrames ≤ 0: keep every frame.
ExtractedLogits extractLogitsAndArgmax(const LogitsArray& array, int64_t trimToFrames);

struct LoadedPhonemeWindow {
    std::string label;
    int64_t samples = -1;  // -1 for the flexible model
    std::string mlmodelcPath;
    std::string inputName;
    bool halfInput = false;
    bool attentionMask = false;  // the export also takes an int64 "attention_mask" [1, N]
};

struct PhonemeInferenceOut {
    LogitsArray logits;
    std::string windowLabel;
    int64_t paddedLength = 0;
};

using StageCallback = std::function<void(const std::string&)>;

class LoadedPhonemeModel {
  public:
    LoadedPhonemeModel(const std::string& bundleDir, const BundleLayout& layout,
                       const Environment& environment, ort::OrtRuntime& runtime,
                       const StageCallback& onStage);

    const VocabFile& vocab() const { return vocab_; }
    const std::vector<LoadedPhonemeWindow>& windows() const { return windows_; }
    ComputeUnits computeUnits() const { return computeUnits_; }

    const LoadedPhonemeWindow* pickWindow(int64_t count) const;
    PhonemeInferenceOut infer(const std::vector<float>& inputValues, int64_t count) const;

  private:
    LoadedPhonemeWindow load(std::string label, int64_t samples, std::string path) const;

    ort::OrtRuntime& runtime_;
    VocabFile vocab_;
    std::string bundleDir_;
    BundleLayout layout_;
    ComputeUnits computeUnits_;
    std::vector<LoadedPhonemeWindow> windows_;
};

class PhonemeCoreMLEngine {
  public:
    struct WindowInfo {
        std::string label;
        int64_t samples = 0;
        std::string mlmodelcPath;
        bool operator==(const WindowInfo&) const = default;
    };
    struct ReadyInfo {
        std::vector<std::string> vocab;
        int64_t blankTokenId = 0;
        std::optional<int64_t> padTokenId;
        std::optional<std::string> wordDelimiterToken;
        int64_t sampleRate = 16000;
        std::string modelPath;
        std::string layoutLabel;
        std::vector<WindowInfo> windows;
    };
    struct Output {
        std::string ipa;
        std::vector<float> logits;
        int64_t frames = 0;
        int64_t vocabSize = 0;
        std::vector<int32_t> predictedIds;
        double frameRate = 0;
        std::string windowLabel;
    };

    PhonemeCoreMLEngine(const std::string& bundleDir, const StageCallback& onStage = {},
                        const Environment& environment = processEnvironment(),
                        ort::OrtRuntime& runtime = ort::OrtRuntime::shared());

    Output recognize(const std::vector<float>& samples);
    const ReadyInfo& readyInfo() const { return readyInfo_; }
    const VocabFile& vocabFile() const { return vocabFile_; }
    ComputeUnits computeUnits() const { return model_->computeUnits(); }

  private:
    std::mutex lock_;
    std::unique_ptr<LoadedPhonemeModel> model_;
    VocabFile vocabFile_;
    ReadyInfo readyInfo_;
};

}  // namespace tarvello::phonemed
