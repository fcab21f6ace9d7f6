#pragma once
// Forced-alignment and goodness-of-pronunciation records, and the two
// enumerations that qualify every score.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "wire/wire_fields.hpp"

namespace tarvello::engine {

// Why a score is not to be trusted.
enum class ScoreableReason { noisy, tooShort, unclear, unstable, clipped, edge, absent };

template <>
struct StringEnumCases<ScoreableReason> {
    static constexpr std::array<std::pair<ScoreableReason, std::string_view>, 7> cases{{
        {ScoreableReason::noisy, "noisy"},
        {ScoreableReason::tooShort, "too_short"},
        {ScoreableReason::unclear, "unclear"},
        {ScoreableReason::unstable, "unstable"},
        {ScoreableReason::clipped, "clipped"},
        {ScoreableReason::edge, "edge"},
        {ScoreableReason::absent, "absent"},
    }};
};

// The verdict attached to a score.
enum class PronunciationLabel { targetMatch, likelyIssue, needsReview, clarityRisk };

template <>
struct StringEnumCases<PronunciationLabel> {
    static constexpr std::array<std::pair<PronunciationLabel, std::string_view>, 4> cases{{
        {PronunciationLabel::targetMatch, "target_match"},
        {PronunciationLabel::likelyIssue, "likely_issue"},
        {PronunciationLabel::needsReview, "needs_review"},
        {PronunciationLabel::clarityRisk, "clarity_risk"},
    }};
};

// One expected phoneme placed on the recogniser's frames; an empty span has a
// log score of negative infinity and so cannot be written.
struct PhonemeAlignment {
    std::string ipa{};
    std::int64_t vocabId = 0;
    std::int64_t frameStart = 0;
    std::int64_t frameEnd = 0;  // one past the last frame
    double logScore = 0;
    bool operator==(const PhonemeAlignment&) const = default;
};

template <>
struct RecordFields<PhonemeAlignment> {
    using R = PhonemeAlignment;
    static constexpr auto fields = std::tuple{
        field("ipa", &R::ipa),
        field("vocab_id", &R::vocabId),
        field("frame_start", &R::frameStart),
        field("frame_end", &R::frameEnd),
        field("log_score", &R::logScore),
    };
};

struct WordAlignment {
    std::int64_t wordIndex = 0;
    std::string wordIpa{};
    std::vector<PhonemeAlignment> phonemes{};
    std::vector<std::string> skippedIpas{};  // tokens missing from the vocabulary
    bool operator==(const WordAlignment&) const = default;
};

template <>
struct RecordFields<WordAlignment> {
    using R = WordAlignment;
    static constexpr auto fields = std::tuple{
        field("word_index", &R::wordIndex),
        field("word_ipa", &R::wordIpa),
        field("phonemes", &R::phonemes),
        field("skipped_ipas", &R::skippedIpas),
    };
};

struct PhonemeGop {
    std::string ipa{};
    std::int64_t vocabId = 0;
    std::int64_t frameStart = 0;
    std::int64_t frameEnd = 0;
    std::optional<double> logPTarget{};
    std::optional<double> logPCompetitor{};
    std::optional<double> gopLogMargin{};
    std::optional<std::int64_t> score0to100{};
    std::optional<bool> scoreable{};
    std::optional<ScoreableReason> reason{};
    std::optional<PronunciationLabel> label{};
    bool operator==(const PhonemeGop&) const = default;
};

template <>
struct RecordFields<PhonemeGop> {
    using R = PhonemeGop;
    static constexpr auto fields = std::tuple{
        field("ipa", &R::ipa),
        field("vocab_id", &R::vocabId),
        field("frame_start", &R::frameStart),
        field("frame_end", &R::frameEnd),
        field("log_p_target", &R::logPTarget),
        field("log_p_competitor", &R::logPCompetitor),
        field("gop_log_margin", &R::gopLogMargin),
        field("score_0_100", &R::score0to100),
        field("scoreable", &R::scoreable),
        field("reason", &R::reason),
        field("label", &R::label),
    };
};

struct WordGop {
    std::int64_t wordIndex = 0;
    std::string wordIpa{};
    std::vector<PhonemeGop> phonemes{};
    std::vector<std::string> skippedIpas{};
    std::optional<double> wordLogMarginMean{};
    std::optional<double> wordLogMarginMin{};
    std::optional<std::int64_t> wordScore0to100{};
    std::optional<bool> scoreable{};
    std::optional<ScoreableReason> reason{};
    std::optional<PronunciationLabel> label{};
    bool operator==(const WordGop&) const = default;
};

template <>
struct RecordFields<WordGop> {
    using R = WordGop;
    static constexpr auto fields = std::tuple{
        field("word_index", &R::wordIndex),
        field("word_ipa", &R::wordIpa),
        field("phonemes", &R::phonemes),
        field("skipped_ipas", &R::skippedIpas),
        field("word_log_margin_mean", &R::wordLogMarginMean),
        field("word_log_margin_min", &R::wordLogMarginMin),
        field("word_score_0_100", &R::wordScore0to100),
        field("scoreable", &R::scoreable),
        field("reason", &R::reason),
        field("label", &R::label),
    };
};

struct UtteranceGop {
    std::int64_t wordCount = 0;
    std::int64_t phonemeCount = 0;
    std::optional<double> utteranceLogMarginMedian{};
    std::optional<std::int64_t> utteranceScore0to100{};
    std::optional<bool> scoreable{};
    std::optional<ScoreableReason> reason{};
    std::optional<PronunciationLabel> label{};
    bool operator==(const UtteranceGop&) const = default;
};

template <>
struct RecordFields<UtteranceGop> {
    using R = UtteranceGop;
    static constexpr auto fields = std::tuple{
        field("word_count", &R::wordCount),
        field("phoneme_count", &R::phonemeCount),
        field("utterance_log_margin_median", &R::utteranceLogMarginMedian),
        field("utterance_score_0_100", &R::utteranceScore0to100),
        field("scoreable", &R::scoreable),
        field("reason", &R::reason),
        field("label", &R::label),
    };
};

}  // namespace tarvello::engine
