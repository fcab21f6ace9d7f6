#pragma once
// Word alignment: the expected IPA tokens of every word are mapped to the phoneme
// recogniser's vocabulary ids and placed on its frames by one best path through a graph
// of the target text (blanks between tokens, as CTC writes them). Pure functions.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "scoring/log_softmax.hpp"
#include "wire/gop_records.hpp"
#include "wire/recognition_records.hpp"
#include "wire/wire_fields.hpp"

namespace tarvello::engine {

enum class AlignmentStatus { ok, emptyLogits, emptyTarget, tooFewFrames };

template <>
struct StringEnumCases<AlignmentStatus> {
    static constexpr std::array<std::pair<AlignmentStatus, std::string_view>, 4> cases{{
        {AlignmentStatus::ok, "ok"},
        {AlignmentStatus::emptyLogits, "empty_logits"},
        {AlignmentStatus::emptyTarget, "empty_target"},
        {AlignmentStatus::tooFewFrames, "too_few_frames"},
    }};
};

namespace Alignment {

// Phones a recogniser splits one sound between: the same phone but for its length or
// palatalisation, near equivalents, and partners of voicing or of place.
bool piecesOfOnePhone(const std::string& a, const std::string& b);
// A recogniser that gives a phone half the likelihood of another piece of it or more is unsure
// between the two (the natural log of 2).
inline constexpr double kUnsureBetweenPieces = 0.6931471805599453;

struct SkippedPhonemes {
    std::int64_t wordIndex = 0;
    std::vector<std::string> phonemes;
    bool operator==(const SkippedPhonemes&) const = default;
};

// Heard phones that belong to no target word: a word the learner added or said again,
// between target words (`afterWord` the word they follow, -1 before the first).
struct ExtraHeardSpan {
    std::int64_t afterWord = -1;
    std::vector<std::string> phonemes;
    std::int64_t frameStart = 0;
    std::int64_t frameEnd = 0;  // exclusive
    bool operator==(const ExtraHeardSpan&) const = default;
};

struct TwoLabelPhone {
    std::int64_t wordIndex = 0, phoneIndex = 0;
    std::int64_t firstId = 0, secondId = 0;
    std::int64_t cut = 0;
    bool operator==(const TwoLabelPhone&) const = default;
};

// A phone heard as a label its language holds for it (ə for an unstressed ʌ, ɾ for t in
// English): said as written, on its frames by that label.
struct EquivalentPhone {
    std::int64_t wordIndex = 0, phoneIndex = 0;
    std::int64_t labelId = 0;
    bool operator==(const EquivalentPhone&) const = default;
};

struct PerUtteranceResult {
    std::vector<WordAlignment> perWord;
    AlignmentStatus status = AlignmentStatus::ok;
    std::int64_t frameCount = 0;
    std::int64_t nonBlankFrameCount = 0;
    std::int64_t targetLength = 0;
    std::int64_t alignedPhonemeCount = 0;
    double frameCoverageRatio = 0;
    double nonBlankCoverageRatio = 0;  // can exceed 1
    std::int64_t blankId = 0;
    std::vector<SkippedPhonemes> skippedPhonemes;
    std::vector<std::int64_t> absentWords;  // target words of which no phone was heard
    std::vector<ExtraHeardSpan> extraSpans;
    // Per target word, the phones heard on its frames (empty for a word left out); none
    // when the take was aligned without the search.
    std::vector<std::string> heardWordIpas;
    // Per target word: heard otherwise than its phones (said wrongly).
    std::vector<bool> heardWrongly;
    // Phones heard as the two labels a recogniser may write for one sound ("t ʃ" for "tʃ"):
    // the first label lies on frameStart..cut-1, the second on cut..frameEnd-1.
    std::vector<TwoLabelPhone> twoLabelPhones;
    std::vector<EquivalentPhone> equivalentPhones;
};

using VocabMap = std::unordered_map<std::string, std::int64_t>;

// Every entry under its stripped form and under its own text; the first id wins.
VocabMap buildVocabMap(const std::vector<std::string>& vocab);

// Writes the fallback line to stderr when QUINDLE_DEBUG_ALIGNMENT is "1".
void debugLogFallbackPerToken(std::int64_t actualCount, std::int64_t expectedCount, std::int64_t frameCount,
                              AlignmentStatus status);

// Throws ScoringInputError when the inputs contradict each other (see
// validateRecognizerInputs).
PerUtteranceResult alignWordsToLogits(const std::vector<std::string>& vocab, std::int64_t blankId,
                                      const std::vector<std::string>& expectedWordIpas,
                                      const LogitsBuffer& logits,
                                      const std::optional<std::vector<std::int32_t>>& predictedIds,
                                      const std::optional<std::string>& languageCode = std::nullopt);
// The same with the log-softmax of `logits` already computed by the caller.
// One best path over the frames through a graph of the target text decides every
// word: said (each phone on its frames, heard as itself or as another sound), left
// out (no frames), and what was heard between words belonging to none (a word added
// or said again). A phone reads as itself the labels its language (`languageCode`) holds for
// it in comparing texts.
PerUtteranceResult alignWordsToLogProbs(const std::vector<std::string>& vocab, std::int64_t blankId,
                                        const std::vector<std::string>& expectedWordIpas,
                                        const LogitsBuffer& logits, std::span<const float> logProbs,
                                        const std::optional<std::vector<std::int32_t>>& predictedIds,
                                        const std::optional<std::string>& languageCode = std::nullopt);

// With frames present: the vocabulary has exactly one entry per score column,
// and the blank and every recognised id are columns. Throws ScoringInputError.
void validateRecognizerInputs(const std::vector<std::string>& vocab, std::int64_t blankId,
                              const LogitsBuffer& logits,
                              const std::optional<std::vector<std::int32_t>>& predictedIds);

}  // namespace Alignment
}  // namespace tarvello::engine
