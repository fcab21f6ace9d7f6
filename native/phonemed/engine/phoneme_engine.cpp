/*
 * Runs audio samples through an ONNX model and turns the logits into token ids and phoneme text.
 * Construction detects the bundle layout, loads the vocabulary and opens a session for each window
 * in use. recognize then picks a window, pads the samples to it, runs the model, cuts the frames
 * that came from padding, takes the best id per frame and decodes. Session setup holds the
 * runtime's model access lock and recognition the engine's own lock. Problems leave as exceptions,
 * numbered ones for shape, window and output faults.
 */
#include "engine/phoneme_engine.hpp"

#include <algorithm>
#include <cctype>
#include <limits>

#include "common/float16.hpp"
#include "core/ctc_decode.hpp"
#include "core/records.hpp"

namespace tarvello::phonemed {
namespace {

using ort::OrtRuntime;

std::string shapeText(const std::vector<int64_t>& shape) {
    std::string out = "[";
    for (std::size_t i = 0; i < shape.size(); ++i) out += (i == 0 ? "" : ", ") + std::to_string(shape[i]);
    return out + "]";
}

// Also used when the shape itself is fine but the array holds fewer values than it promises.
PhonemedError badShape(const std::vector<int64_t>& shape) {
    return PhonemedError(2, "expected logits rank 2 or 3 with batch=1, got shape " + shapeText(shape));
}

std::string lowered(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

}  // namespace

// what() carries the number and prefix, while description_ keeps the bare text for callers that
// build their own message.
PhonemedError::PhonemedError(int code, const std::string& description)
    : std::runtime_error("phonemed error " + std::to_string(code) + ": " + description),
      code_(code),
      description_(description) {}

PhonemeEngineError PhonemeEngineError::bundleNotUsable(const std::string& dir) {
    return PhonemeEngineError(Kind::bundleNotUsable, "bundleNotUsable(" + dir + ")");
}

PhonemeEngineError PhonemeEngineError::audioTooShort(int64_t count) {
    return PhonemeEngineError(Kind::audioTooShort, "audioTooShort(" + std::to_string(count) + ")");
}

// Matching ignores letter case but not surrounding spaces. Unset and unrecognised values both mean
// all, so a misspelt setting raises no error.
ComputeUnits phonemeEngineComputeUnits(const Environment& environment) {
    auto it = environment.find("QUINDLE_PHONEME_COMPUTE_UNITS");
    if (it == environment.end()) return ComputeUnits::all;
    const std::string v = lowered(it->second);
    if (v == "cpu" || v == "cpuonly" || v == "cpu_only") return ComputeUnits::cpuOnly;
    if (v == "cpuandgpu" || v == "cpu_and_gpu" || v == "cpugpu") return ComputeUnits::cpuAndGPU;
    if (v == "cpuandneuralengine" || v == "cpu_and_neural_engine" || v == "cpuane") {
        return ComputeUnits::cpuAndNeuralEngine;
    }
    return ComputeUnits::all;
}

std::string computeUnitsName(ComputeUnits units) {
    switch (units) {
        case ComputeUnits::cpuOnly:
            return "cpuOnly";
        case ComputeUnits::cpuAndGPU:
            return "cpuAndGPU";
        case ComputeUnits::cpuAndNeuralEngine:
            return "cpuAndNeuralEngine";
        case ComputeUnits::all:
            return "all";
    }
    return "all";
}

// Accepts frames × vocabulary, with or without a leading batch dimension of 1: [1, 500, 392] and
// [500, 392] read the same. A trimToFrames of 0 or less, or beyond the frame count, keeps every
// frame.
ExtractedLogits extractLogitsAndArgmax(const LogitsArray& array, int64_t trimToFrames) {
    const auto& shape = array.shape;
    int64_t frames = 0;
    int64_t vocabSize = 0;
    if (shape.size() == 2) {
        frames = shape[0];
        vocabSize = shape[1];
    } else if (shape.size() == 3 && shape[0] == 1) {
        frames = shape[1];
        vocabSize = shape[2];
    } else {
        throw badShape(shape);
    }
    // Dividing the value count avoids the overflow that frames * vocabSize could cause with a bad
    // shape. For [500, 392] at least 196000 values are needed; surplus values are ignored. The
    // sign checks come first because the casts would turn negatives into huge numbers.
    if (frames < 0 || vocabSize < 0 ||
        (vocabSize > 0 &&
         static_cast<uint64_t>(frames) > array.values.size() / static_cast<uint64_t>(vocabSize))) {
        throw badShape(shape);
    }
    ExtractedLogits out;
    out.frames = trimToFrames > 0 && trimToFrames < frames ? trimToFrames : frames;
    out.vocabSize = vocabSize;
    // Frame-major rows: the kept frames are the first frames × V values.
    out.logits.assign(array.values.begin(), array.values.begin() + out.frames * vocabSize);
    out.predictedIds.resize(static_cast<std::size_t>(out.frames));
    for (int64_t t = 0; t < out.frames; ++t) {
        const float* row = out.logits.data() + t * vocabSize;
        // A row of nothing but NaN or negative infinity beats nothing and therefore yields id 0.
        float best = -std::numeric_limits<float>::infinity();
        int32_t bestId = 0;
        for (int64_t v = 0; v < vocabSize; ++v) {
            if (row[v] > best) {  // strictly larger: lowest index wins ties, NaN never wins
                best = row[v];
                bestId = static_cast<int32_t>(v);
            }
        }
        out.predictedIds[static_cast<std::size_t>(t)] = bestId;
    }
    return out;
}

// The vocabulary is read in the initializer list, so a bad vocab.json fails before a model is
// opened and before the "optimizing" stage is announced.
LoadedPhonemeModel::LoadedPhonemeModel(const std::string& bundleDir, const BundleLayout& layout,
                                       const Environment& environment, OrtRuntime& runtime,
                                       const StageCallback& onStage)
    : runtime_(runtime),
      vocab_(loadVocab(bundleDir)),
      bundleDir_(bundleDir),
      layout_(layout),
      computeUnits_(phonemeEngineComputeUnits(environment)) {
    if (onStage) onStage("optimizing");
    if (const auto* fixed = std::get_if<BundleLayout::FixedWindows>(&layout.value)) {
        std::vector<BundleLayout::Window> kept = fixed->windowsByLabel;
        if (auto filter = fixedWindowFilterLabel(environment)) {
            // The label must match exactly, including case. An empty result is an error rather
            // than a fallback to all windows, so a wrong setting shows at startup.
            std::erase_if(kept, [&](const BundleLayout::Window& w) { return w.label != *filter; });
            if (kept.empty()) {
                throw PhonemedError(
                    5, "QUINDLE_PHONEME_WINDOW=" + *filter + " did not match any " + fixed->mode + " window");
            }
        }
        // All kept windows are loaded now, so an unsuitable model input fails construction and not
        // a later request.
        for (const auto& w : kept) windows_.push_back(load(w.label, w.samples, w.mlmodelcPath));
        // pickWindow and the "largest window" message both rely on ascending sizes.
        std::stable_sort(windows_.begin(), windows_.end(),
                         [](const auto& a, const auto& b) { return a.samples < b.samples; });
    } else {
        const auto& flexible = std::get<BundleLayout::LegacyFlexibleFp16>(layout.value);
        // A length of -1 marks a model that takes inputs of any length; pickWindow tests for the
        // negative value.
        windows_.push_back(load(kFlexLabel, -1, flexible.mlmodelcPath));
    }
}

// Opens the session and records how the model wants to be fed: the input's name, whether it takes
// half precision, and whether it needs a mask. infer relies on these notes and does not inspect
// the model again.
LoadedPhonemeWindow LoadedPhonemeModel::load(std::string label, int64_t samples, std::string path) const {
    // Held to the end of the method, so the session pointer is obtained and queried under one
    // lock.
    std::lock_guard access(runtime_.modelAccessLock());
    TvOrtSession* session = runtime_.session(path);
    const auto inputs = runtime_.inputInfos(session);
    const OrtRuntime::TensorInfo* input = nullptr;
    bool attentionMask = false;
    for (const auto& info : inputs) {
        if (info.name == "input_values") input = &info;
        // Only an int64 mask is noted, since that is the one type infer builds.
        if (info.name == "attention_mask" && info.isInt64()) attentionMask = true;
    }
    // A model with a single input is accepted under another name. With several, guessing could
    // feed the wrong one, so the name must match.
    if (input == nullptr && inputs.size() == 1) input = &inputs.front();
    if (input == nullptr) {
        throw std::runtime_error(path +
                                 ": the model has no input named input_values and more than one input");
    }
    if (input->type != ort::ElementType::float32 && input->type != ort::ElementType::float16) {
        throw std::runtime_error(path + ": input " + input->name + " is not a float tensor");
    }
    return {std::move(label), samples, std::move(path), input->name, input->type == ort::ElementType::float16,
            attentionMask};
}

// Returns the smallest window that holds count samples, or null when none does. With windows of
// 80000 and 160000, a count of 100000 gets 160000 and 200000 gets null. A lone flexible window
// fits everything.
const LoadedPhonemeWindow* LoadedPhonemeModel::pickWindow(int64_t count) const {
    if (windows_.size() == 1 && windows_.front().samples < 0) return &windows_.front();
    for (const auto& w : windows_) {
        if (w.samples >= count) return &w;
    }
    return nullptr;
}

// inputValues must hold at least count samples. The result reports the padded length next to the
// logits, because recognize needs it to tell whether frames must be cut.
PhonemeInferenceOut LoadedPhonemeModel::infer(const std::vector<float>& inputValues, int64_t count) const {
    const LoadedPhonemeWindow* window = pickWindow(count);
    if (window == nullptr) {
        const int64_t largest = windows_.empty() ? -1 : windows_.back().samples;
        throw PhonemedError(4, "input length " + std::to_string(count) + " exceeds largest fixed window (" +
                                   std::to_string(largest) + " samples)");
    }
    // A fixed window needs exactly its own length, so shorter audio is followed by zeros; the
    // flexible model gets the audio as it is.
    const int64_t padded = window->samples > 0 ? window->samples : count;
    std::vector<float> values(static_cast<std::size_t>(padded), 0.0f);
    std::copy_n(inputValues.begin(), std::min<int64_t>(count, padded), values.begin());
    OrtRuntime::InputSpec spec;
    // The element type has to match the one the model declares, so the values are converted only
    // for half-precision models.
    if (window->halfInput) {
        std::vector<uint16_t> halves(values.size());
        common::floatsToHalves(values.data(), values.size(), halves.data());
        spec = OrtRuntime::InputSpec::float16(window->inputName, {1, padded}, std::move(halves));
    } else {
        spec = OrtRuntime::InputSpec::float32(window->inputName, {1, padded}, std::move(values));
    }
    std::vector<OrtRuntime::InputSpec> inputs = {std::move(spec)};
    if (window->attentionMask) {
        // The mask is 1 over the whole padded length, the added zeros included. The frames they
        // produce are cut afterwards in recognize.
        inputs.push_back(OrtRuntime::InputSpec::int64(
            "attention_mask", {1, padded}, std::vector<int64_t>(static_cast<std::size_t>(padded), 1)));
    }
    auto outputs = runtime_.run(window->mlmodelcPath, inputs, OrtRuntime::OutputTypes::allFloats());
    // Outputs are searched by name, so their order and extra ones do not matter.
    for (auto& o : outputs) {
        if (o.name == "logits") return {{std::move(o.dims), std::move(o.floats)}, window->label, padded};
    }
    throw PhonemedError(1, "missing 'logits' output");
}

// Reports "loading" first, then "optimizing" from the model's constructor, and "ready" only after
// everything has succeeded; an exception leaves the sequence unfinished.
PhonemeCoreMLEngine::PhonemeCoreMLEngine(const std::string& bundleDir, const StageCallback& onStage,
                                         const Environment& environment, ort::OrtRuntime& runtime) {
    if (onStage) onStage("loading");
    auto layout = detectLayout(bundleDir);
    if (!layout) throw PhonemeEngineError::bundleNotUsable(bundleDir);
    model_ = std::make_unique<LoadedPhonemeModel>(bundleDir, *layout, environment, runtime, onStage);
    vocabFile_ = model_->vocab();
    readyInfo_.vocab = vocabFile_.vocab;
    // A missing blank id is reported as 0, the same default recognize decodes with, so the two
    // must change together.
    readyInfo_.blankTokenId = vocabFile_.blank_token_id.value_or(0);
    readyInfo_.padTokenId = vocabFile_.pad_token_id;
    readyInfo_.wordDelimiterToken = vocabFile_.word_delimiter_token;
    readyInfo_.sampleRate = vocabFile_.sample_rate.value_or(16000);
    if (const auto* fixed = std::get_if<BundleLayout::FixedWindows>(&layout->value)) {
        // A fixed layout has several model files, so the folder is named as the path; the flexible
        // one names its single file.
        readyInfo_.modelPath = bundleDir;
        readyInfo_.layoutLabel = fixed->mode;
    } else {
        readyInfo_.modelPath = std::get<BundleLayout::LegacyFlexibleFp16>(layout->value).mlmodelcPath;
        readyInfo_.layoutLabel = "flexible-fp16";
    }
    // Taken from the loaded model and not from the layout, so windows removed by the filter are
    // not announced.
    for (const auto& w : model_->windows())
        readyInfo_.windows.push_back({w.label, w.samples, w.mlmodelcPath});
    if (onStage) onStage("ready");
}

PhonemeCoreMLEngine::Output PhonemeCoreMLEngine::recognize(const std::vector<float>& samples) {
    const auto count = static_cast<int64_t>(samples.size());
    if (count < kMinimumSamples) throw PhonemeEngineError::audioTooShort(count);
    Output out;
    {
        // Lets one request at a time through inference and decoding. The length check above needs
        // no lock, as it reads only the caller's samples.
        std::lock_guard guard(lock_);
        PhonemeInferenceOut run = model_->infer(samples, count);
        // Rounds up to the frames the real audio covers: 100000 samples in a 160000 window give
        // (100000 + 319) / 320 = 313. Without padding the limit is 0, which keeps every frame the
        // model returned.
        const int64_t limit =
            count < run.paddedLength ? (count + WAV2VEC2_FRAME_STRIDE - 1) / WAV2VEC2_FRAME_STRIDE : 0;
        ExtractedLogits extracted = extractLogitsAndArgmax(run.logits, limit);
        std::optional<int32_t> blank = static_cast<int32_t>(vocabFile_.blank_token_id.value_or(0));
        // Decoding reads the ids, so it must come before they are moved into the result.
        out.ipa = ctcDecode(extracted.predictedIds, vocabFile_.vocab, blank, vocabFile_.word_delimiter_token);
        out.logits = std::move(extracted.logits);
        out.frames = extracted.frames;
        out.vocabSize = extracted.vocabSize;
        out.predictedIds = std::move(extracted.predictedIds);
        out.windowLabel = run.windowLabel;
    }
    // Frames per second of the caller's audio, padding excluded: 313 frames over 100000 / 16000 =
    // 6.25 seconds give 50.08. The lower bound keeps the divisor away from zero.
    out.frameRate = static_cast<double>(out.frames) / std::max(static_cast<double>(count) / 16000.0, 0.001);
    return out;
}

}  // namespace tarvello::phonemed
