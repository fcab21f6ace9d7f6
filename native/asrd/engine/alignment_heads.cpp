#include "engine/alignment_heads.hpp"

#include <whisper.h>

#include <algorithm>
#include <map>
#include <string>

namespace tarvello::asrd {
namespace {

struct Preset {
    whisper_alignment_heads_preset preset;
    int textLayers;
    int textHeads;
};

}  // namespace

int alignmentHeadsPresetFor(std::string_view variant, const GgmlModelHeader& header) {
    // The v20240930 checkpoints are large-v3-turbo (4 decoder layers); the
    // distilled models have no preset.
    static const std::map<std::string, Preset, std::less<>> presets = {
        {"large-v3-turbo", {WHISPER_AHEADS_LARGE_V3_TURBO, 4, 20}},
        {"large-v3-v20240930-turbo", {WHISPER_AHEADS_LARGE_V3_TURBO, 4, 20}},
        {"large-v3-v20240930", {WHISPER_AHEADS_LARGE_V3_TURBO, 4, 20}},
        {"large-v3-626mb", {WHISPER_AHEADS_LARGE_V3_TURBO, 4, 20}},
        {"large-v3", {WHISPER_AHEADS_LARGE_V3, 32, 20}},
        {"base", {WHISPER_AHEADS_BASE, 6, 8}},
        {"small-en", {WHISPER_AHEADS_SMALL_EN, 12, 12}},
        {"tiny-en", {WHISPER_AHEADS_TINY_EN, 4, 6}},
        {"tiny", {WHISPER_AHEADS_TINY, 4, 6}},
    };
    const auto it = presets.find(variant);
    if (it == presets.end()) return WHISPER_AHEADS_NONE;
    if (header.n_text_layer != it->second.textLayers || header.n_text_head != it->second.textHeads) {
        return WHISPER_AHEADS_NONE;
    }
    return it->second.preset;
}

std::vector<std::pair<int64_t, int64_t>> dtwTokenSpans(const std::vector<int64_t>& dtwTimes,
                                                       const std::vector<int64_t>& plainEnds,
                                                       int64_t segmentStart, int64_t previousEnd) {
    std::vector<std::pair<int64_t, int64_t>> spans;
    spans.reserve(dtwTimes.size());
    int64_t start = std::max(segmentStart, previousEnd);
    for (size_t i = 0; i < dtwTimes.size(); ++i) {
        int64_t end = dtwTimes[i];
        if (start < 0 || end < 0) {
            spans.emplace_back(-1, -1);
            start = end;
            continue;
        }
        if (end <= start && i < plainEnds.size() && plainEnds[i] > start) end = plainEnds[i];
        spans.emplace_back(std::min(start, end), end);
        start = std::max(end, dtwTimes[i]);
    }
    // Tokens the path passed in no time share the span of the token before them evenly.
    for (size_t p = 0; p < spans.size(); ++p) {
        const auto [from, to] = spans[p];
        if (from < 0 || !(from < to)) continue;
        size_t k = p + 1;
        while (k < spans.size() && spans[k].first >= 0 && spans[k].first == spans[k].second &&
               spans[k].second <= to)
            ++k;
        const auto parts = static_cast<int64_t>(k - p);
        if (parts < 2 || to - from < parts) continue;
        for (size_t j = p; j < k; ++j) {
            const auto n = static_cast<int64_t>(j - p);
            spans[j] = {from + (to - from) * n / parts, from + (to - from) * (n + 1) / parts};
        }
        p = k - 1;
    }
    // Tokens at the segment's start that the path passed in no time, where the last segment's
    // last token took their time and no token of this one has a span before them ("¡Como" of a
    // second sentence), share the span of the first token after them.
    size_t first = 0;
    while (first < spans.size() && spans[first].first >= 0 && spans[first].first == spans[first].second)
        ++first;
    if (first > 0 && first < spans.size() && spans[first].first == spans[first - 1].second) {
        const auto [from, to] = spans[first];
        const auto parts = static_cast<int64_t>(first + 1);
        if (to - from >= parts)
            for (size_t j = 0; j <= first; ++j) {
                const auto n = static_cast<int64_t>(j);
                spans[j] = {from + (to - from) * n / parts, from + (to - from) * (n + 1) / parts};
            }
    }
    return spans;
}

}  // namespace tarvello::asrd
