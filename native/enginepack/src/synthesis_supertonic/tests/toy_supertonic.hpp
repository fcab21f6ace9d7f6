#pragma once
// Supertonic model folders over the toy graphs of make_supertonic_models.py: a
// 16 kHz configuration with frames of 8 samples and 6 latent channels, an indexer
// that gives every scalar its own value as id (except U+00F8, which has none), and
// voice styles whose duration values set the seconds each id is spoken.
#include <string>

namespace tarvello::engine::testing {

inline constexpr int toySupertonicRate = 16000;
inline constexpr char32_t toySupertonicUnmapped = U'\u00F8';

// A fresh folder with the style "F1"; `vectorEstimator` names the graph used as
// onnx/vector_estimator.onnx.
std::string supertonicFolder(float secondsPerId = 0.01f,
                             const std::string& vectorEstimator = "vector_estimator");
// voice_styles/<id>.json with every style_dp value `secondsPerId` and style_ttl zeros.
void writeSupertonicStyle(const std::string& folder, const std::string& id, float secondsPerId);

}  // namespace tarvello::engine::testing
