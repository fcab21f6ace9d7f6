#pragma once
// One sentence through Supertonic's four graphs: the duration predictor sets the
// length, the text encoder embeds the ids, eight vector-estimator steps denoise
// a seeded latent and the vocoder turns it into samples at the model's rate.
#include <string>
#include <vector>

#include "ort/ort_runtime.hpp"
#include "synthesis_supertonic/supertonic_folder.hpp"

namespace tarvello::engine::SupertonicTts {

inline constexpr int denoisingSteps = 8;
// No sentence of a chunk (at most 300 characters) is spoken for this long, even
// at the slowest model speed; a longer predicted duration means a damaged model.
inline constexpr float maxSentenceSeconds = 120.0f;

// Throws NeuralTtsError: phonemeCoverageIncomplete for a character without id;
// inferenceFailed for a missing or unusable output, a duration that is not above
// 0 or longer than maxSentenceSeconds, and for runtime failures (runtimeUnavailable
// when ONNX Runtime is missing); emptyAudio when the vocoder gives nothing.
std::vector<float> infer(const std::string& text, const std::string& language,
                         const std::vector<int64_t>& indexer, const SupertonicFolder::Style& style,
                         const SupertonicFolder::Config& config, const SupertonicFolder::Graphs& graphs,
                         float speed, const std::string& seedIdentity, ort::OrtRuntime& runtime);

}  // namespace tarvello::engine::SupertonicTts
