#pragma once
// The engine's whole answer for one analysed take or stream chunk, and the
// smaller records it carries.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/any_codable.hpp"
#include "wire/analysis_findings.hpp"
#include "wire/analysis_trace.hpp"
#include "wire/gop_records.hpp"
#include "wire/model_bundle.hpp"
#include "wire/review_timeline.hpp"
#include "wire/wire_fields.hpp"

namespace tarvello::engine {

struct RecordingQuality {
    std::string quality{};  // "good", "fair" or "poor"
    bool clipped = false;
    std::optional<double> snrDb{};
    std::optional<std::string> reason{};  // absent for "good"
    bool operator==(const RecordingQuality&) const = default;
};

template <>
struct RecordFields<RecordingQuality> {
    using R = RecordingQuality;
    static constexpr auto fields = std::tuple{
        field("quality", &R::quality),
        field("clipped", &R::clipped),
        field("snr_db", &R::snrDb),
        field("reason", &R::reason),
    };
};

// The take analysed against the words actually recognised. JSON coding only.
struct HeardAnalysis {
    std::vector<std::string> words{};
    std::vector<std::string> wordExpectedIpas{};
    std::vector<std::string> wordActualIpas{};
    std::optional<ReviewTimeline> reviewTimeline{};
};

template <>
struct RecordFields<HeardAnalysis> {
    using R = HeardAnalysis;
    static constexpr auto fields = std::tuple{
        field("words", &R::words),
        field("word_expected_ipas", &R::wordExpectedIpas),
        field("word_actual_ipas", &R::wordActualIpas),
        field("review_timeline", &R::reviewTimeline),
    };
};

// JSON coding only. Writing fails as a whole on any non-finite floating member,
// except inside phonemeDebug, whose non-finite numbers are written as null.
struct AnalyzeResult {
    std::string transcript{};
    std::optional<std::string> recognizedTranscript{};
    std::string actualIpa{};
    std::vector<std::string> actualWordIpas{};
    std::string expectedIpa{};  // expectedWordIpas joined by joinExpectedIpa
    std::vector<std::string> expectedWordIpas{};
    std::vector<AccentMarker> accentMarkers{};
    std::optional<std::vector<GrammarError>> grammarErrors{};
    std::optional<std::vector<WordGop>> gopScores{};
    std::optional<UtteranceGop> utteranceGop{};
    std::optional<std::map<std::string, AnyCodable>> phonemeDebug{};
    std::optional<RecordingQuality> recordingQuality{};
    std::optional<std::string> preprocessingVersion{};
    std::optional<double> phonemeFrameRateHz{};
    std::optional<std::vector<float>> rmsContour{};
    std::optional<std::int64_t> rmsHopMs{};
    std::optional<std::int64_t> rmsWindowMs{};
    std::optional<std::vector<float>> f0Contour{};
    std::optional<std::int64_t> f0HopMs{};
    std::optional<ReviewTimeline> reviewTimeline{};
    std::optional<AnalysisTrace> analysisTrace{};
    std::optional<ModelBundleInfo> modelBundle{};
    std::optional<HeardAnalysis> heard{};
};

template <>
struct RecordFields<AnalyzeResult> {
    using R = AnalyzeResult;
    static constexpr auto fields = std::tuple{
        field("transcript", &R::transcript),
        field("recognized_transcript", &R::recognizedTranscript),
        field("actual_ipa", &R::actualIpa),
        field("actual_word_ipas", &R::actualWordIpas),
        field("expected_ipa", &R::expectedIpa),
        field("expected_word_ipas", &R::expectedWordIpas),
        field("accent_markers", &R::accentMarkers),
        field("grammar_errors", &R::grammarErrors),
        field("gop_scores", &R::gopScores),
        field("utterance_gop", &R::utteranceGop),
        field("phoneme_debug", &R::phonemeDebug),
        field("recording_quality", &R::recordingQuality),
        field("preprocessing_version", &R::preprocessingVersion),
        field("phoneme_frame_rate_hz", &R::phonemeFrameRateHz),
        field("rms_contour", &R::rmsContour),
        field("rms_hop_ms", &R::rmsHopMs),
        field("rms_window_ms", &R::rmsWindowMs),
        field("f0_contour", &R::f0Contour),
        field("f0_hop_ms", &R::f0HopMs),
        field("review_timeline", &R::reviewTimeline),
        field("analysis_trace", &R::analysisTrace),
        field("model_bundle", &R::modelBundle),
        field("heard", &R::heard),
    };
};

// The expected word IPAs as one text, joined by " | "; empty for no words.
std::string joinExpectedIpa(const std::vector<std::string>& expectedWordIpas);

}  // namespace tarvello::engine
