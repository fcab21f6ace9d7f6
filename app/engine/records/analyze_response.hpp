#pragma once

// The App's record of one analysis result, read from the engine's result object, and
// the per-phoneme timing rows derived from it.

#include <QList>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

#include "data/prosody/records/analysis_markers.hpp"
#include "data/prosody/records/phoneme_alignment.hpp"
#include "data/prosody/records/review_timeline.hpp"

namespace tarvello::app {

// Readers throw JsonTypeError for a missing required key or a value of the wrong kind;
// numbers of either kind are accepted and integers truncated toward zero.

struct Transcript {
    QString text;
    QString actualIpa;
    QString expectedIpa;
    QStringList expectedWordIpas;
    QStringList actualWordIpas;

    static Transcript fromJson(const nlohmann::json& object);
    nlohmann::ordered_json toJson() const;
    bool operator==(const Transcript&) const = default;
};

AccentMarker accentMarkerFromJson(const nlohmann::json& object);
nlohmann::ordered_json toJson(const AccentMarker& marker);

struct AnalyzeResponse {
    Transcript transcript;
    QList<AccentMarker> accentMarkers;
    QList<GrammarError> grammarErrors;
    std::optional<nlohmann::json> gopScores;
    std::optional<nlohmann::json> utteranceGop;
    std::optional<nlohmann::json> phonemeDebug;
    std::optional<nlohmann::json> recordingQuality;
    std::optional<QString> preprocessingVersion;
    int stableWordCount = 0;
    std::optional<double> phonemeFrameRateHz;
    std::optional<QList<double>> rmsContour;
    std::optional<int> rmsHopMs;
    std::optional<int> rmsWindowMs;
    std::optional<QList<double>> f0Contour;
    std::optional<int> f0HopMs;
    std::optional<nlohmann::json> reviewTimeline;
    std::optional<nlohmann::json> heard;
    std::optional<nlohmann::json> analysisTrace;
    QString debugJson;  // the received object, pretty-printed, filled by the engine client

    // `preferRecognized` takes the transcript text from "recognized_transcript" when present.
    static AnalyzeResponse fromEngineJson(const nlohmann::json& object, bool preferRecognized = false);
    // The same from an object the caller gives away: the untyped members are moved out.
    static AnalyzeResponse fromEngineJson(nlohmann::json&& object, bool preferRecognized = false);
    // The App's own shape (a nested transcript object), not read back by fromEngineJson.
    nlohmann::ordered_json toJson() const;
    bool operator==(const AnalyzeResponse&) const = default;

  private:
    static AnalyzeResponse read(const nlohmann::json& object, nlohmann::json* owned, bool preferRecognized);
};

// Rows from the engine's per-word scores; times from logit frames at the frame rate
// (all 0 when the rate is missing or not above 0).
QList<PhonemeAlignment> phonemeAlignmentsFromAnalyze(const AnalyzeResponse& response);
QList<PhonemeAlignment> phonemeAlignmentsFromReviewTimeline(const std::optional<ReviewTimeline>& timeline);
// The "phoneme_alignments" list of a saved take's transcript JSON.
QList<PhonemeAlignment> phonemeAlignmentsFromPersistedJson(const nlohmann::json& transcriptJson);

}  // namespace tarvello::app
