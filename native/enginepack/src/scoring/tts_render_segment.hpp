#pragma once
// One separately rendered piece of synthesised reference audio, in the order
// the reference renderer produced them.

#include <cstdint>
#include <string>
#include <vector>

namespace tarvello::engine {

struct TtsRenderSegment {
    std::vector<std::string> words;  // the word texts rendered in this piece
    std::int64_t startMs = 0;        // where the piece starts in the joined output
    std::int64_t durationMs = 0;     // the piece's own length
    std::int64_t leadingGapMs = 0;
    bool isSentenceStart = false;
    bool operator==(const TtsRenderSegment&) const = default;
};

}  // namespace tarvello::engine
