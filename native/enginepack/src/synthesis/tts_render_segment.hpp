#pragma once
// One separately rendered piece of reference audio.
#include <cstdint>
#include <string>
#include <vector>

namespace tarvello::engine {

struct TtsRenderSegment {
    std::vector<std::string> words{};
    int64_t startMs = 0;       // in the joined output, after the gap before it
    int64_t durationMs = 0;    // after trimming
    int64_t leadingGapMs = 0;  // silence inserted before it (0 for the first)
    bool isSentenceStart = false;
    bool operator==(const TtsRenderSegment&) const = default;
};

}  // namespace tarvello::engine
