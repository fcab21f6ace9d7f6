#pragma once
// The errors a stored take's review shows caught: its accent markers, each under its own word, and
// those the review scorer flags. The rail, the take's detail and the take's row in every list read
// them here, so they name and count the same errors.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/display_modes/display_modes.hpp"
#include "data/prosody/records/analysis_markers.hpp"
#include "engine/scoring/word_pronunciation_score.hpp"
#include "engine/takes/phoneme_diff.hpp"

namespace tarvello::app {

// The accent markers of a stored analysis: its top-level "accent_markers" when that is a list,
// else every word's list in word order, each marker with its own word (the script's) and index
// where it names them (indexes truncated); empty for anything unreadable.
std::vector<AccentMarker> accentMarkersFrom(const std::string& transcriptJson);
std::vector<AccentMarker> accentMarkersOfAnalysis(const nlohmann::json& root);

// The first marker of each word|heard|expected key, in order.
std::vector<AccentMarker> dedupeCaughtMarkers(const std::vector<AccentMarker>& markers);

// The markers the review scorer flags, the first of each word|heard|expected key kept.
std::vector<AccentMarker> surfacedCaughtMarkers(const std::vector<AccentMarker>& markers,
                                                const NearEquivalence& nearEquivalent,
                                                const std::string& language,
                                                const PronunciationScoreThresholds& thresholds);

// The errors a take's review shows caught, under the learner's tolerance: what the rail, the
// take's detail and the take's row in every list count.
std::vector<AccentMarker> caughtErrorsOf(const std::vector<AccentMarker>& markers,
                                         const std::string& language, FeedbackTolerance tolerance);

}  // namespace tarvello::app
