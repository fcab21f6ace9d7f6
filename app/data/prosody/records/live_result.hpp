#pragma once
// The App's form of a take's analysis as it arrives: timeline words and phones, scores and
// stitched live results that the review screens draw.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "data/prosody/records/phoneme_alignment.hpp"

namespace tarvello::app {

// One timed word of a take's review timeline.
struct ReviewTimelineWord {
    int wordIndex = 0;
    QString word;
    int startMs = 0;
    int endMs = 0;
    bool operator==(const ReviewTimelineWord&) const = default;
};

struct ReviewTimeline {
    QString source;
    int durationMs = 0;
    int audioOffsetMs = 0;
    QList<ReviewTimelineWord> words;
    bool operator==(const ReviewTimeline&) const = default;
};

// The merged, growing result of a take in progress, as far as pace reads it.
struct StitchedResult {
    QStringList words;
    QList<PhonemeAlignment> phonemeAlignments;
    int totalDurationMs = 0;
    std::optional<int> scriptCursor;
    std::optional<ReviewTimeline> reviewTimeline;
};

}  // namespace tarvello::app
