#pragma once
// The App's form of a take's analysis as it arrives: timeline words and phones, scores and
// stitched live results that the review screens draw.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "data/prosody/records/phoneme_alignment.hpp"
#include "data/prosody/records/review_timeline.hpp"

namespace tarvello::app {

// The merged, growing result of a take in progress, as far as pace reads it.
struct StitchedResult {
    QStringList words;
    QList<PhonemeAlignment> phonemeAlignments;
    int totalDurationMs = 0;
    std::optional<int> scriptCursor;
    std::optional<ReviewTimeline> reviewTimeline;
};

}  // namespace tarvello::app
