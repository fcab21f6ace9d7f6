#pragma once
// The DTW alignment-head preset of whisper.cpp for a model variant. Each preset
// names heads of one Whisper size, so it is used only when the model file has
// that size's text layers and heads; otherwise token times stay plain.

#include "engine/ggml_model_header.hpp"

#include <string_view>

namespace tarvello::asrd {

// whisper_alignment_heads_preset value, or 0 (WHISPER_AHEADS_NONE) for plain timestamps.
int alignmentHeadsPresetFor(std::string_view variant, const GgmlModelHeader& header);

}  // namespace tarvello::asrd
