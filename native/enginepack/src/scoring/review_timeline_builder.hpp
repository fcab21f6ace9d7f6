#pragma once
// Review timelines: a recorded take's words and phonemes timed from the forced
// alignment behind its GOP scores, and estimated timelines for synthesised
// reference audio. Pure functions.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "scoring/tts_render_segment.hpp"
#include "wire/gop_records.hpp"
#include "wire/recognition_records.hpp"
#include "wire/review_timeline.hpp"

namespace tarvello::engine::ReviewTimelineBuilder {

// Absent when there are no word GOPs, no positive frame rate, or no phoneme to place.
std::optional<ReviewTimeline> forcedAlignmentTimeline(const Transcription& transcription,
                                                      const std::vector<std::string>& expectedWordIpas,
                                                      const std::vector<std::string>& actualWordIpas,
                                                      const std::optional<std::vector<WordGop>>& wordGops,
                                                      std::optional<double> frameRateHz,
                                                      std::int64_t durationMs);

// The duration shared among the words by phoneme count, and equally within a word.
ReviewTimeline estimatedTtsTimeline(const std::string& text, const std::vector<std::string>& expectedWordIpas,
                                    std::int64_t durationMs);

// One estimate per render segment, placed at the segment's start.
ReviewTimeline stitchedTtsEstimate(
    const std::vector<TtsRenderSegment>& segments, std::int64_t totalDurationMs,
    const std::function<std::vector<std::string>(const std::vector<std::string>&)>& expectedIpa);

// Whether a recogniser word window of `spanMs` can stand for a word of
// `phonemeCount` phonemes whose aligned span is `rawSpanMs`.
bool isPlausibleAsrWindow(std::int64_t spanMs, std::int64_t rawSpanMs, std::int64_t phonemeCount);

std::vector<std::string> splitWords(const std::string& text);
std::vector<std::string> transcriptWords(const Transcription& transcription);

}  // namespace tarvello::engine::ReviewTimelineBuilder
