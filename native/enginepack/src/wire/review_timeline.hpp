/*
 * Holds the timing of one piece of audio and ties each struct's members to their JSON keys through
 * a RecordFields table. Phonemes sit in one flat list beside the words and are not nested in them;
 * both kinds carry a word index and their own start and end. offsetBy leaves its own object
 * unchanged and returns a copy in which the word times, phoneme times and stored offset have moved
 * by the same amount.
 */
#pragma once
// Review timeline records: the timed words and phonemes of a take or of
// synthesised reference audio, in whole milliseconds.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "wire/gop_records.hpp"
#include "wire/wire_fields.hpp"

namespace tarvello::engine {

// How the times were obtained.
enum class ReviewTimelineSource { engineForcedAlignment, ttsEstimate };

template <>
struct StringEnumCases<ReviewTimelineSource> {
    // The size 2 is part of the array type, so a third case needs it raised. Set too high, it
    // would leave a spare entry that pairs engineForcedAlignment with an empty string.
    static constexpr std::array<std::pair<ReviewTimelineSource, std::string_view>, 2> cases{{
        {ReviewTimelineSource::engineForcedAlignment, "engine_forced_alignment"},
        {ReviewTimelineSource::ttsEstimate, "tts_estimate"},
    }};
};

struct ReviewTimelinePhoneme {
    std::int64_t wordIndex = 0;
    std::string word{};
    std::string ipa{};
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
    // Empty is not the same as 0: an empty score leaves its key out of the JSON, while 0 is
    // written.
    std::optional<std::int64_t> score0to100{};
    std::optional<bool> scoreable{};
    std::optional<ScoreableReason> reason{};
    std::optional<PronunciationLabel> label{};
    bool operator==(const ReviewTimelinePhoneme&) const = default;
};

template <>
struct RecordFields<ReviewTimelinePhoneme> {
    using R = ReviewTimelinePhoneme;
    static constexpr auto fields = std::tuple{
        field("word_index", &R::wordIndex),
        field("word", &R::word),
        field("ipa", &R::ipa),
        field("start_ms", &R::startMs),
        field("end_ms", &R::endMs),
        field("score_0_100", &R::score0to100),
        field("scoreable", &R::scoreable),
        field("reason", &R::reason),
        field("label", &R::label),
    };
};

struct ReviewTimelineWord {
    std::int64_t wordIndex = 0;
    std::string word{};
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
    std::string expectedIpa{};
    // Optional, unlike expectedIpa: an empty expectedIpa is still written as "", while an unset
    // actualIpa writes no key.
    std::optional<std::string> actualIpa{};
    std::optional<std::int64_t> score0to100{};
    std::optional<bool> scoreable{};
    std::optional<ScoreableReason> reason{};
    std::optional<PronunciationLabel> label{};
    bool operator==(const ReviewTimelineWord&) const = default;
};

template <>
struct RecordFields<ReviewTimelineWord> {
    using R = ReviewTimelineWord;
    static constexpr auto fields = std::tuple{
        field("word_index", &R::wordIndex),
        field("word", &R::word),
        field("start_ms", &R::startMs),
        field("end_ms", &R::endMs),
        field("expected_ipa", &R::expectedIpa),
        field("actual_ipa", &R::actualIpa),
        field("score_0_100", &R::score0to100),
        field("scoreable", &R::scoreable),
        field("reason", &R::reason),
        field("label", &R::label),
    };
};

struct ReviewTimeline {
    ReviewTimelineSource source = ReviewTimelineSource::engineForcedAlignment;
    // Not changed by offsetBy, so times may lie beyond it: with 800 here, a word ending at 790 and
    // shifted by 500 ends at 1290.
    std::int64_t durationMs = 0;
    // Offsets add up: 100 here followed by offsetBy(250) gives 350, and a word at 100 to 400 moves
    // to 350 to 650.
    std::int64_t audioOffsetMs = 0;  // already added to every time below
    std::vector<ReviewTimelineWord> words{};
    std::vector<ReviewTimelinePhoneme> phonemes{};
    bool operator==(const ReviewTimeline&) const = default;

    // A copy with `audioOffsetMs` added to every word and phoneme time and to the
    // timeline's own offset; no clamping. A sum beyond the 64-bit range saturates.
    ReviewTimeline offsetBy(std::int64_t audioOffsetMs) const;
};

template <>
struct RecordFields<ReviewTimeline> {
    using R = ReviewTimeline;
    static constexpr auto fields = std::tuple{
        field("source", &R::source),
        field("duration_ms", &R::durationMs),
        field("audio_offset_ms", &R::audioOffsetMs),
        field("words", &R::words),
        field("phonemes", &R::phonemes),
    };
};

}  // namespace tarvello::engine
