#pragma once

// The stored take analysis: the JSON object kept as text in a take's transcriptJson, written
// with its keys in a fixed order (readers look keys up; peers and diffs see the same order).

#include <QList>

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "data/prosody/records/phoneme_alignment.hpp"
#include "data/prosody/records/stress_marker.hpp"
#include "engine/takes/stored_timeline.hpp"
#include "wire/analysis_findings.hpp"

namespace tarvello::app {

// What of a take's stitched result the stored analysis holds.
struct TakeAnalysisFields {
    std::optional<nlohmann::ordered_json> liveAnalysisMetrics;
    std::vector<std::string> words;
    std::vector<engine::AccentMarker> accentMarkers;
    std::int64_t stableWordCount = 0;
    std::vector<std::string> expectedWordIpas;  // parallel to words; "" where none
    std::vector<std::string> actualWordIpas;
    QList<StressMarker> stressMarkers;
    std::int64_t totalDurationMs = 0;
    std::optional<std::int64_t> overallScore;
    QList<PhonemeAlignment> phonemeAlignments;
    std::optional<StoredTimeline> reviewTimeline;
    std::vector<nlohmann::ordered_json> analysisTraces;
    QList<double> rmsContour;
    int rmsHopMs = 0;
    QList<double> f0Contour;
    int f0HopMs = 0;
    std::optional<double> hesitationRatio;
    std::optional<nlohmann::ordered_json> recordingQuality;
    std::optional<nlohmann::ordered_json> heard;
};

struct TranscriptPayloadOptions {
    std::optional<std::chrono::milliseconds> audioDuration;
    std::optional<nlohmann::ordered_json> engineDebug;  // written only when not empty
    bool includeProsody = true;                         // the live review leaves it out
    std::optional<std::string> intonationIntent;        // wire text
    bool refined = false;
    std::optional<std::string> targetNotationStamp;
    std::optional<nlohmann::ordered_json> toneAnalysis;
};

nlohmann::ordered_json buildTranscriptPayload(std::chrono::milliseconds takeDuration,
                                              const std::optional<std::string>& expectedText,
                                              const std::string& languageCode,
                                              const std::optional<std::string>& originalExpectedText,
                                              const TakeAnalysisFields& result,
                                              const TranscriptPayloadOptions& options = {});

// The payload with prosody, as compact JSON text: what a take stores.
std::string buildTranscriptJson(
    std::optional<std::chrono::milliseconds> audioDuration, std::chrono::milliseconds takeDuration,
    const std::optional<std::string>& expectedText, const std::optional<std::string>& intonationIntent,
    const std::string& languageCode, const std::optional<std::string>& originalExpectedText,
    const TakeAnalysisFields& result, const std::optional<nlohmann::ordered_json>& toneAnalysis,
    const std::optional<nlohmann::ordered_json>& engineDebug = {}, bool refined = false,
    const std::optional<std::string>& targetNotationStamp = {});

// Whether a marker stored in the word list at `position` stands at its own index: one past the
// heard words is filed under the last of them, and marks that heard word no more than before.
bool storedMarkerAtItsIndex(const nlohmann::json& marker, std::size_t position);

// The quality label prosody and tone analysis see: a take that is only too quiet counts as
// "fair", not "poor". None unless the value is an object with a text "quality".
std::optional<std::string> recordingQualityLabel(const nlohmann::json& recordingQuality);

}  // namespace tarvello::app
