#pragma once
// The App's form of a take's analysis as it arrives: timeline words and phones, scores and
// stitched live results that the review screens draw.

#include <QList>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

#include "data/prosody/records/analysis_markers.hpp"
#include "data/prosody/records/phoneme_alignment.hpp"
#include "data/prosody/records/review_timeline.hpp"
#include "data/prosody/records/stress_marker.hpp"

namespace tarvello::app {

// A stretch of take time in which a chunk produced no words.
struct SilentRange {
    int startMs = 0;
    int endMs = 0;
    bool operator==(const SilentRange&) const = default;
};

// The merged, growing result of a take: every field indexed by word points into `words`,
// every time is take time. Stitchers return new values and never change their inputs.
struct StitchedResult {
    // The live session's metrics snapshot, set when it stops; stitching leaves it empty.
    std::optional<nlohmann::ordered_json> liveAnalysisMetrics;
    QString transcript;
    QStringList words;
    QList<AccentMarker> accentMarkers;
    // Of the latest stitched chunk only.
    QList<GrammarError> grammarErrors;
    int stableWordCount = 0;
    QString lastChunkTranscript;
    int repeatedChunkCount = 0;
    QStringList expectedWordIpas;
    QStringList actualWordIpas;
    QList<StressMarker> stressMarkers;
    int totalDurationMs = 0;
    std::optional<int> overallScore;
    QList<PhonemeAlignment> phonemeAlignments;
    std::optional<ReviewTimeline> reviewTimeline;
    QList<nlohmann::json> analysisTraces;
    QList<double> rmsContour;
    int rmsHopMs = 0;
    QList<double> f0Contour;
    int f0HopMs = 0;
    std::optional<double> hesitationRatio;
    QList<SilentRange> silentRanges;
    std::optional<nlohmann::json> recordingQuality;
    std::optional<int> scriptCursor;
    std::optional<double> scriptCursorConfidence;
    bool scriptTrackingLost = false;
    double scoreSum = 0.0;
    int scoredWordCount = 0;
    std::optional<nlohmann::json> heard;
    std::optional<QString> targetNotationStamp;

    // The fields a caller may replace; an omitted value keeps the current one, so an
    // optional field cannot be cleared this way.
    struct Changes {
        std::optional<QString> transcript;
        std::optional<QStringList> words;
        std::optional<QList<AccentMarker>> accentMarkers;
        std::optional<QStringList> expectedWordIpas;
        std::optional<QStringList> actualWordIpas;
        std::optional<QList<PhonemeAlignment>> phonemeAlignments;
        std::optional<QList<StressMarker>> stressMarkers;
        std::optional<int> stableWordCount;
        std::optional<ReviewTimeline> reviewTimeline;
        std::optional<int> totalDurationMs;
        std::optional<nlohmann::ordered_json> liveAnalysisMetrics;
        std::optional<int> scriptCursor;
        std::optional<double> scriptCursorConfidence;
        std::optional<bool> scriptTrackingLost;
    };
    StitchedResult copyWith(const Changes& changes = {}) const {
        StitchedResult out = *this;
        if (changes.transcript) out.transcript = *changes.transcript;
        if (changes.words) out.words = *changes.words;
        if (changes.accentMarkers) out.accentMarkers = *changes.accentMarkers;
        if (changes.expectedWordIpas) out.expectedWordIpas = *changes.expectedWordIpas;
        if (changes.actualWordIpas) out.actualWordIpas = *changes.actualWordIpas;
        if (changes.phonemeAlignments) out.phonemeAlignments = *changes.phonemeAlignments;
        if (changes.stressMarkers) out.stressMarkers = *changes.stressMarkers;
        if (changes.stableWordCount) out.stableWordCount = *changes.stableWordCount;
        if (changes.reviewTimeline) out.reviewTimeline = changes.reviewTimeline;
        if (changes.totalDurationMs) out.totalDurationMs = *changes.totalDurationMs;
        if (changes.liveAnalysisMetrics) out.liveAnalysisMetrics = changes.liveAnalysisMetrics;
        if (changes.scriptCursor) out.scriptCursor = changes.scriptCursor;
        if (changes.scriptCursorConfidence) out.scriptCursorConfidence = changes.scriptCursorConfidence;
        if (changes.scriptTrackingLost) out.scriptTrackingLost = *changes.scriptTrackingLost;
        return out;
    }

    bool operator==(const StitchedResult&) const = default;
};

// The result of a take in which nothing has been stitched yet.
inline const StitchedResult& emptyStitchedResult() {
    static const StitchedResult empty;
    return empty;
}

}  // namespace tarvello::app
