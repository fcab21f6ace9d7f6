#pragma once
// The DTW alignment-head preset of whisper.cpp for a model variant. Each preset
// names heads of one Whisper size, so it is used only when the model file has
// that size's text layers and heads; otherwise token times stay plain.

#include "engine/ggml_model_header.hpp"

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvello::asrd {

// whisper_alignment_heads_preset value, or 0 (WHISPER_AHEADS_NONE) for plain timestamps.
int alignmentHeadsPresetFor(std::string_view variant, const GgmlModelHeader& header);

// The start and end (centiseconds, -1 for none) of each text token of one segment from its DTW
// times. whisper.cpp gives a token the time at which the path enters the next token's row: the
// decoder row of a token attends to the audio of the token after it, so that time is where the
// token ends, and the token begins where the one before it ended. The segment's first token
// begins at the later of the segment's start and the end of the token before it (the
// previous segment's last token, -1 for none). A token the path passes in no time (the first
// of a take, whose row the path may leave at once) ends at its plain timestamp's end instead,
// when that is later, and the next token begins there; tokens it passes in no time after a token
// that has a span share that span evenly with it, and those at the segment's start before any
// token with a span share the span of the first token after them, so that no word is left
// without a time.
std::vector<std::pair<int64_t, int64_t>> dtwTokenSpans(const std::vector<int64_t>& dtwTimes,
                                                       const std::vector<int64_t>& plainEnds,
                                                       int64_t segmentStart, int64_t previousEnd);

}  // namespace tarvello::asrd
