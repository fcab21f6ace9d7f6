#pragma once
// Goodness-of-pronunciation scoring: every expected phoneme, word and the whole
// utterance of a take get a calibrated 0-100 score, or a reason why none can be
// given, from the phoneme recogniser's frame scores and a forced alignment.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/any_codable.hpp"
#include "scoring/calibration.hpp"
#include "scoring/ctc_alignment.hpp"
#include "wire/gop_records.hpp"
#include "wire/recognition_records.hpp"

namespace tarvello::engine::Gop {

inline constexpr std::int64_t defaultMinScoreablePhoneFrames = 3;
inline constexpr double defaultMinNonBlankCoverageRatio = 0.7;
inline constexpr double defaultMinWordNonblankDensityRatio = 0.5;
inline constexpr std::int64_t defaultEdgeFrameStart = 0;  // 0 switches the edge test off
inline constexpr std::int64_t defaultEdgeFrameEnd = 0;

using DebugMap = std::map<std::string, AnyCodable>;

struct Result {
    std::vector<WordGop> wordGops;
    UtteranceGop utterance;
    DebugMap debug;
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
               const std::optional<std::string>& modelKey,
               std::int64_t minScoreablePhoneFrames = defaultMinScoreablePhoneFrames,
               double minNonBlankCoverageRatio = defaultMinNonBlankCoverageRatio,
               double minWordNonblankDensityRatio = defaultMinWordNonblankDensityRatio,
               std::int64_t edgeFrameStart = defaultEdgeFrameStart,
               std::int64_t edgeFrameEnd = defaultEdgeFrameEnd);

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
