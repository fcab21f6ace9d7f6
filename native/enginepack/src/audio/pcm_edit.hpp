#pragma once
// Small edits on mono float PCM used on stretched and synthesised speech.
// Every operation returns a new list; the input is never changed.
#include <vector>

namespace tarvello::engine::PcmEdit {

// Scales samples to the reference's RMS (when both exceed 1e-6), then soft-limits
// every sample above 0.7 in magnitude so none exceeds 0.99.
std::vector<float> matchLevel(const std::vector<float>& samples, const std::vector<float>& reference);

// Drops the quiet edges (|x| <= |threshold|), keeping guardSeconds of margin;
// the tail only when trimTail. All quiet gives an empty list.
std::vector<float> trimEdgeSilence(const std::vector<float>& samples, double sampleRate, float threshold,
                                   float guardSeconds, bool trimTail);

// Linear fades of fadeSeconds (at most half the length) at both ends.
std::vector<float> applyEdgeFades(const std::vector<float>& samples, double sampleRate, float fadeSeconds);

}  // namespace tarvello::engine::PcmEdit
