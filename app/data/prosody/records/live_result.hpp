#pragma once
// The App's form of a take's analysis as it arrives: timeline words and phones, scores and
// stitched live results that the review screens draw.

#include <QList>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

#include "data/prosody/records/phoneme_alignment.hpp"
#include "data/prosody/records/review_timeline.hpp"

namespace tarvello::app {

// The merged, growing result of a take in progress, as far as pace and the live session
// read it.
struct StitchedResult {
    QStringList words;
    QList<PhonemeAlignment> phonemeAlignments;
    int totalDurationMs = 0;
    std::optional<int> scriptCursor;
    std::optional<double> scriptCursorConfidence;
    bool scriptTrackingLost = false;
    std::optional<ReviewTimeline> reviewTimeline;
    // The live session's metrics snapshot, set when it stops.
    std::optional<nlohmann::ordered_json> liveAnalysisMetrics;
};

}  // namespace tarvello::app
