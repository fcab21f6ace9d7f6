#pragma once

// Reading, writing and moving review timelines: from analysis results, synthesis
// responses and saved takes, into saved takes and the example render cache.

#include <nlohmann/json.hpp>
#include <optional>

#include "data/prosody/records/review_timeline.hpp"

namespace tarvello::app {

// Any JSON number where a number is read (integers truncated toward zero); a missing
// key or null takes the default; a present value of another kind throws JsonTypeError.
ReviewTimelineWord reviewTimelineWordFromJson(const nlohmann::json& object);
ReviewTimelinePhoneme reviewTimelinePhonemeFromJson(const nlohmann::json& object);
// List elements that are not objects are skipped.
ReviewTimeline reviewTimelineFromObject(const nlohmann::json& object);
// None unless the value is an object whose timeline has a non-empty source.
std::optional<ReviewTimeline> reviewTimelineFromJson(const nlohmann::json& value);

nlohmann::ordered_json toJson(const ReviewTimeline& timeline);
nlohmann::ordered_json toJson(const ReviewTimelineWord& word);

// Every time multiplied by `factor` and rounded half away from zero; the timeline itself
// for a non-finite factor or one within 0.0001 of 1.
ReviewTimeline timeScaled(const ReviewTimeline& timeline, double factor);
// Times and audioOffsetMs moved by `offsetMs`, word indexes by `wordOffset`; durationMs stays.
ReviewTimeline shifted(const ReviewTimeline& timeline, int offsetMs, int wordOffset);

}  // namespace tarvello::app
