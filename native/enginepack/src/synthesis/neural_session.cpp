/*
 * Opens a model through the ONNX Runtime wrapper, runs it by path, and turns text into the IPA
 * string that goes with it. The constructor fetches the session and records its input
 * descriptions, which a caller can read to build the inputs for runForSamples. Runtime errors from
 * both steps pass through one translation, so callers see NeuralTtsError instead of OrtError.
 */
#include "synthesis/neural_session.hpp"

#include <cmath>
#include <mutex>

#include "phonetics/g2p_provider.hpp"
#include "phonetics/pronunciation_dictionary.hpp"

namespace tarvello::engine {

namespace {

// Being noreturn, this lets the catch blocks end without a value. The runtime's own text is kept
// as the payload.
[[noreturn]] void rethrow(const ort::OrtError& error) {
    if (error.kind() == ort::OrtError::Kind::runtimeUnavailable)
        throw NeuralTtsError::runtimeUnavailable(error.what());
    throw NeuralTtsError::inferenceFailed(error.what());
}

}  // namespace

// The environment's pointer is borrowed, so that runtime must outlive the NeuralSession that
// stores the reference.
ort::OrtRuntime& NeuralTts::runtimeOf(const Environment& environment) {
    return environment.runtime != nullptr ? *environment.runtime : ort::OrtRuntime::shared();
}

NeuralTts::Phonemizer NeuralTts::phonemizerOf(const Environment& environment) {
    if (environment.phonemizer) return environment.phonemizer;
    // The lambda captures nothing, so it stays usable after the environment is gone; the provider
    // is built anew on every call.
    return [](std::string_view text, const PronunciationTarget& target) {
        const OverridingG2pProvider provider(std::make_shared<EspeakG2pProvider>(),
                                             PronunciationDictionary::bundled());
        return provider.ipaWords(text, target);
    };
}

std::string NeuralTts::phonemeText(const Environment& environment, std::string_view text,
                                   const PronunciationTarget& target) {
    return joinWords(phonemizerOf(environment)(text, target));
}

// The separator goes before every word but the first, so no space trails. An empty list gives an
// empty string, and an empty word still gets its separator.
std::string NeuralTts::joinWords(const std::vector<std::string>& words) {
    std::string joined;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) joined += ' ';
        joined += words[i];
    }
    return joined;
}

NeuralSession::NeuralSession(const NeuralTts::Environment& environment, std::string modelPath)
    : runtime_(NeuralTts::runtimeOf(environment)), modelPath_(std::move(modelPath)) {
    // The lock covers both fetching the session and reading its inputs, so other holders of this
    // lock cannot come between the two steps.
    std::lock_guard access(runtime_.modelAccessLock());
    try {
        inputs_ = runtime_.inputInfos(runtime_.session(modelPath_));
    } catch (const ort::OrtError& error) {
        rethrow(error);
    }
}

std::vector<float> NeuralSession::runForSamples(const std::vector<ort::OrtRuntime::InputSpec>& inputs) {
    std::vector<ort::OrtRuntime::Output> outputs;
    try {
        outputs = runtime_.run(modelPath_, inputs);
    } catch (const ort::OrtError& error) {
        rethrow(error);
    }
    // Outputs without floats are passed over, and the first with data ends the search. Finite
    // samples beyond -1 ... 1 are left as they are.
    for (ort::OrtRuntime::Output& output : outputs) {
        if (output.floats.empty()) continue;
        // A non-finite sample would spread through the fades, the stretch and the
        // resampler; it gets the value the WAV writer would give it (0, or full scale).
        for (float& sample : output.floats)
            if (!std::isfinite(sample)) sample = std::isnan(sample) ? 0.0f : (sample > 0 ? 1.0f : -1.0f);
        return std::move(output.floats);
    }
    throw NeuralTtsError::emptyAudio();
}

}  // namespace tarvello::engine
