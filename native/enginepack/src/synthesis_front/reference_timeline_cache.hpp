#pragma once
// The reference timeline cached beside the reference WAV under the same key,
// so a repeated aligned synthesis does not analyse the audio again.
#include <optional>
#include <string>

#include "wire/review_timeline.hpp"

namespace tarvello::engine::TargetAlignment {

// <directory>/<cacheKey>.timeline.json
std::string timelineCachePath(const std::string& directory, const std::string& cacheKey);

// None when the file is absent, unreadable, not ours (a link or another
// user's file) or not a timeline.
std::optional<ReviewTimeline> loadCachedTimeline(const std::string& directory, const std::string& cacheKey);

// Replaces the file whole; false when it cannot be encoded or written.
bool storeCachedTimeline(const ReviewTimeline& timeline, const std::string& directory,
                         const std::string& cacheKey);

// The timings and expected IPA of an analysis timeline without any scoring.
ReviewTimeline referenceTimeline(const ReviewTimeline& analysis);

}  // namespace tarvello::engine::TargetAlignment
