#pragma once
// Goodness-of-pronunciation scoring: every expected phoneme, word and the whole
// utterance of a take get a calibrated 0-100 score, or a reason why none can be
// given, from the phoneme recogniser's frame scores and a forced alignment.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "foundation/any_codable.hpp"
#include "scoring/calibration.hpp"
#include "scoring/ctc_alignment.hpp"
#include "wire/gop_records.hpp"
#include "wire/recognition_records.hpp"

namespace tarvello::engine::Gop {

// When a phoneme, word or take is too thin to score. A default-constructed value holds
// the thresholds the analysis uses; callers change only the fields they mean to.
struct Thresholds {
    // A phoneme spanning fewer frames (its own plus its share of the blank gaps) is tooShort.
    std::int64_t minScoreablePhoneFrames = 3;
    // Below this share of expected phonemes the aligner placed on non-blank frames, every
    // word of the take is unstable.
    double minNonBlankCoverageRatio = 0.7;
    // A word whose non-blank frame density is below this share of the take's is unstable.
    double minWordNonblankDensityRatio = 0.5;
    // Phonemes starting in the first edgeFrameStart frames, or ending in the last
    // edgeFrameEnd frames, are at the edge of a chunk and not scored; 0 switches a side off.
    std::int64_t edgeFrameStart = 0;
    std::int64_t edgeFrameEnd = 0;
};

using DebugMap = std::map<std::string, AnyCodable>;

struct Result {
    std::vector<WordGop> wordGops;
    UtteranceGop utterance;
    DebugMap debug;
    // What was heard of each expected word, as its scores were reached: the phones the
    // alignment's word plan gave it, nothing for a word left out. None without a plan.
    std::optional<std::vector<std::string>> heardWordIpas;
};

struct WeightedValue {
    double value = 0;
    std::int64_t weight = 0;
};

// Throws ScoringInputError when vocabulary, blank id, frame scores and recognised
// ids contradict each other; never fails otherwise.
Result compute(const std::vector<std::string>& vocab, std::int64_t blankId,
               const std::vector<std::string>& expectedWordIpas, const LogitsBuffer& logits,
               const std::optional<std::vector<std::int32_t>>& predictedIds,
               const CalibrationConfig& calibration, const std::string& languageCode,
               const std::optional<std::string>& modelKey, const Thresholds& thresholds = {});

// As compute, over scores already log-softmaxed row by row (logSoftmaxRowwise's values, of
// the shape `logits` gives), so a take scored twice (its target and what was heard) works
// them out once.
Result computeOnLogProbs(const std::vector<std::string>& vocab, std::int64_t blankId,
                         const std::vector<std::string>& expectedWordIpas, const LogitsBuffer& logits,
                         std::span<const float> logProbs,
                         const std::optional<std::vector<std::int32_t>>& predictedIds,
                         const CalibrationConfig& calibration, const std::string& languageCode,
                         const std::optional<std::string>& modelKey, const Thresholds& thresholds = {});

// Rewrites the scores into exactly logSoftmaxRowwise's values, without a second buffer.
void logSoftmaxInPlace(LogitsBuffer& logits);

// Per word, per phoneme: the phoneme's frames plus its share of the blank gaps
// on either side (halves kept), at least its own span.
std::vector<std::vector<double>> effectivePhoneFrames(const std::vector<WordAlignment>& perWord,
                                                      std::int64_t totalFrames);

std::optional<ScoreableReason> wordScoreableReason(const WordAlignment& word,
                                                   const std::vector<std::int64_t>& predictedIds,
                                                   std::int64_t blankId, double globalNonblankDensity,
                                                   double minWordNonblankDensityRatio);

WordGop aggregateWord(const WordAlignment& alignment, const std::vector<PhonemeGop>& phonemeGops,
                      const LanguageCalibration& calibration);

// Every absent phoneme counts as a score of 50, weighted like one scored phoneme.
std::optional<std::int64_t> blendAbsent(std::optional<std::int64_t> score, std::int64_t nScoreable,
                                        std::int64_t nAbsent);

std::optional<ScoreableReason> dominantReason(const std::vector<ScoreableReason>& reasons);
std::optional<ScoreableReason> wordReason(const std::vector<PhonemeGop>& phonemes);
std::optional<ScoreableReason> utteranceReason(const std::vector<WordGop>& words);

UtteranceGop aggregateUtterance(const std::vector<WordGop>& wordGops, const LanguageCalibration& calibration);

// `items` must not be empty.
double weightedMedian(const std::vector<WeightedValue>& items);

DebugMap alignmentDebug(const Alignment::PerUtteranceResult& alignment);

}  // namespace tarvello::engine::Gop
