#pragma once
// What one analysis has computed by the time its result is assembled.

#include <cstdint>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/any_codable.hpp"
#include "scoring/calibration.hpp"
#include "service/front_end.hpp"
#include "wire/analysis_result.hpp"

namespace tarvello::engine {

struct AnalysisEvidence {
    bool scriptFollowing = false;
    bool hasLiveContext = false;
    std::string languageCode;
    AnalyzeFrontEndBranches front;
    Transcription display;  // what transcript, timeline and trace show
    // The recogniser's words phonemised beside the phoneme recognition, for the heard analysis of
    // a take with a target; heardPhonemised with no IPAs: eSpeak NG could not describe them.
    bool heardPhonemised = false;
    std::optional<std::vector<std::string>> heardWordIpas;
    std::vector<std::string> vocab;
    std::int64_t blank = 0;
    PhonemeRecognizeResponse evidence;  // after live reconciliation
    // evidence.logits hold log-probabilities (Gop::logSoftmaxInPlace) once scoring begins.
    bool logitsAreLogProbs = false;
    std::int64_t offset = 0;
    std::int64_t duration = 0;
    std::int64_t inputFrames = 0;
    std::int64_t rangeStart = 0;
    std::int64_t rangeEnd = 0;
    std::int64_t wordsReached = 0;
    double confidence = 0;
    std::int64_t reusedFrames = 0;
    std::int64_t cachedFrames = 0;
    std::int64_t edgeStart = 0;
    std::int64_t edgeEnd = 0;
    std::vector<std::string> actualWordIpas;
    std::vector<AccentMarker> markers;
    std::optional<std::string> modelKey;
    std::optional<std::vector<WordGop>> wordGops;
    std::optional<UtteranceGop> utterance;
    std::optional<std::vector<GrammarError>> grammarErrors;
    std::map<std::string, AnyCodable> debug;
    double t0 = 0, markersAt = 0, gopAt = 0, endAt = 0;
    // What was heard phonemises to the take's scored words, which are the whole take's: its
    // analysis is the take's own (`heard` is then not started).
    bool heardIsTheTake = false;
    // Last, so that it is waited for before what it reads is let go.
    std::future<std::optional<HeardAnalysis>> heard;
};

// Whether what the recogniser heard, phonemised, is word for word the take's expected words.
bool heardWordsAreTheTakes(const AnalysisEvidence& evidence);

// The contours of `prepared`, on a thread of their own for a long take, and for a
// short one when the future is read. They read the samples' buffer, which moves with
// `prepared`: the future must be waited for before that buffer is let go.
std::future<TakeContours> startTakeContours(const AudioPrep::PreparedAudio& prepared,
                                            RecognitionFrontEnd::ReadNoMoreBefore readNoMoreBefore = {});

// Whether a take is long enough for its independent steps to pay for threads of their own.
bool workedOutApart(const AudioPrep::PreparedAudio& prepared);

// What the recogniser heard, described and scored against its own words: on a thread
// of its own for a long take, beside the take's scoring. Reads the evidence's
// transcription, phones, vocabulary, edges and model key, which must be final and
// outlive the future, and the scores once `logProbs` (when valid) is ready.
std::future<std::optional<HeardAnalysis>> startHeardAnalysis(const AnalysisEvidence& evidence,
                                                             const CalibrationConfig& calibration,
                                                             std::shared_future<void> logProbs);

// The result of the evidence: contours, timeline, trace, heard analysis, diagnostics. The
// evidence's scores, debug entries, markers and heard phones are moved into it: read nothing after.
AnalyzeResult assembleAnalyzeResult(AnalysisEvidence& evidence, const ModelBundleInfo& modelBundle);

// Gop::compute with the analysis's thresholds; inputs that contradict each other
// (the phoneme recogniser's fault) become SidecarError::phonemeFailed.
struct ScoredWords {
    std::vector<WordGop> wordGops;
    UtteranceGop utterance;
    std::map<std::string, AnyCodable> debug;
    std::optional<std::vector<std::string>> heardWordIpas;  // per scored word, as Gop::Result's
};
ScoredWords scoreWords(const AnalysisEvidence& evidence, const std::vector<std::string>& expectedWordIpas,
                       const CalibrationConfig& calibration);

}  // namespace tarvello::engine
