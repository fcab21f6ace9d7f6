#pragma once
// Reference text rendered in units: sentences, word groups within a budget, each
// unit rendered alone, trimmed of edge silence, faded and joined with short gaps,
// with one segment per unit saying where its audio lies.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "scoring/tts_render_segment.hpp"

namespace tarvello::engine::ReferenceTts {

using Cost = std::function<int64_t(const std::string& word)>;
using RenderUnit = std::function<std::vector<float>(const std::vector<std::string>& words)>;

// Ends at ".", "!", "?", "…", "。", "！", "？", "।" followed by white space or the
// end (a "." between two digits never ends one), and at every lone line feed or
// carriage return.
std::vector<std::string> splitSentences(std::string_view text);

// Greedy groups of at most `budget` cost (each word costs at least 1); a budget of
// 0 or less, or a sentence within budget, gives one group.
std::vector<std::vector<std::string>> wordGroups(std::string_view sentence, int64_t budget, const Cost& cost);

// floor(max(speed, 0.1) * 65 * 0.85), within 1 ... 126.
int64_t phonemeBudget(float speed);

struct Rendered {
    std::vector<float> samples;
    std::vector<TtsRenderSegment> segments;
};

struct RenderSettings {
    double sampleRate = 0;
    int64_t budget = 0;
    int64_t sentenceGapMs = 0;
    int64_t wordGroupGapMs = 0;
    float silenceThreshold = 0;
    float guardSeconds = 0;
    float joinFadeSeconds = 0;
};

// The unit renderer's error ends the render unchanged.
Rendered render(std::string_view text, const RenderSettings& settings, const Cost& cost,
                const RenderUnit& renderUnit);

// round(count / rate * 1000), halves away from zero; 0 for a rate of 0 or below.
int64_t milliseconds(std::size_t count, double sampleRate);

}  // namespace tarvello::engine::ReferenceTts
