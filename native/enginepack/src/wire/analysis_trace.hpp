#pragma once
// The engine's self-audit of one analysed take: the facts the analysis rests on
// and every inconsistency found between them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "wire/wire_fields.hpp"

namespace tarvello::engine {

enum class AnalysisTraceSeverity { info, warning, error };

template <>
struct StringEnumCases<AnalysisTraceSeverity> {
    static constexpr std::array<std::pair<AnalysisTraceSeverity, std::string_view>, 3> cases{{
        {AnalysisTraceSeverity::info, "info"},
        {AnalysisTraceSeverity::warning, "warning"},
        {AnalysisTraceSeverity::error, "error"},
    }};
};

struct AnalysisTraceViolation {
    std::string stage{};  // "audio", "asr", "phoneme" or "timeline"
    std::string code{};
    std::string message{};
    AnalysisTraceSeverity severity = AnalysisTraceSeverity::info;
    std::optional<std::int64_t> wordIndex{};
    bool operator==(const AnalysisTraceViolation&) const = default;
};

template <>
struct RecordFields<AnalysisTraceViolation> {
    using R = AnalysisTraceViolation;
    static constexpr auto fields = std::tuple{
        field("stage", &R::stage),          field("code", &R::code),
        field("message", &R::message),      field("severity", &R::severity),
        field("word_index", &R::wordIndex),
    };
};

struct AnalysisTraceAudio {
    std::int64_t sourceSampleRate = 0;
    std::int64_t sourceChannels = 0;
    std::int64_t sourceFrames = 0;
    std::int64_t preparedSampleRate = 0;
    std::int64_t preparedFrames = 0;
    std::int64_t sourceDurationMs = 0;
    std::int64_t preparedDurationMs = 0;
    bool operator==(const AnalysisTraceAudio&) const = default;
};

template <>
struct RecordFields<AnalysisTraceAudio> {
    using R = AnalysisTraceAudio;
    static constexpr auto fields = std::tuple{
        field("source_sample_rate", &R::sourceSampleRate),
        field("source_channels", &R::sourceChannels),
        field("source_frames", &R::sourceFrames),
        field("prepared_sample_rate", &R::preparedSampleRate),
        field("prepared_frames", &R::preparedFrames),
        field("source_duration_ms", &R::sourceDurationMs),
        field("prepared_duration_ms", &R::preparedDurationMs),
    };
};

struct AnalysisTraceAsr {
    std::int64_t wordCount = 0;
    std::optional<std::int64_t> firstWordStartMs{};
    std::optional<std::int64_t> lastWordEndMs{};
    std::int64_t invalidWindowCount = 0;
    std::int64_t nonMonotonicWindowCount = 0;
    std::int64_t outOfDurationWindowCount = 0;
    bool operator==(const AnalysisTraceAsr&) const = default;
};

template <>
struct RecordFields<AnalysisTraceAsr> {
    using R = AnalysisTraceAsr;
    static constexpr auto fields = std::tuple{
        field("word_count", &R::wordCount),
        field("first_word_start_ms", &R::firstWordStartMs),
        field("last_word_end_ms", &R::lastWordEndMs),
        field("invalid_window_count", &R::invalidWindowCount),
        field("non_monotonic_window_count", &R::nonMonotonicWindowCount),
        field("out_of_duration_window_count", &R::outOfDurationWindowCount),
    };
};

struct AnalysisTracePhoneme {
    std::optional<double> frameRateHz{};
    std::int64_t frameCount = 0;
    std::optional<std::int64_t> inferredDurationMs{};
    bool operator==(const AnalysisTracePhoneme&) const = default;
};

template <>
struct RecordFields<AnalysisTracePhoneme> {
    using R = AnalysisTracePhoneme;
    static constexpr auto fields = std::tuple{
        field("frame_rate_hz", &R::frameRateHz),
        field("frame_count", &R::frameCount),
        field("inferred_duration_ms", &R::inferredDurationMs),
    };
};

struct AnalysisTraceTimeline {
    std::optional<std::int64_t> durationMs{};
    std::int64_t wordCount = 0;
    std::int64_t phonemeCount = 0;
    std::optional<std::int64_t> maxWordEndMs{};
    std::optional<std::int64_t> maxPhonemeEndMs{};
    std::optional<std::int64_t> durationDeltaMs{};  // timeline minus prepared duration, signed
    bool operator==(const AnalysisTraceTimeline&) const = default;
};

template <>
struct RecordFields<AnalysisTraceTimeline> {
    using R = AnalysisTraceTimeline;
    static constexpr auto fields = std::tuple{
        field("duration_ms", &R::durationMs),
        field("word_count", &R::wordCount),
        field("phoneme_count", &R::phonemeCount),
        field("max_word_end_ms", &R::maxWordEndMs),
        field("max_phoneme_end_ms", &R::maxPhonemeEndMs),
        field("duration_delta_ms", &R::durationDeltaMs),
    };
};

struct AnalysisTrace {
    bool passed = false;  // no violation of severity error
    AnalysisTraceAudio audio{};
    AnalysisTraceAsr asr{};
    AnalysisTracePhoneme phoneme{};
    std::optional<AnalysisTraceTimeline> timeline{};
    std::vector<AnalysisTraceViolation> violations{};
    bool operator==(const AnalysisTrace&) const = default;
};

template <>
struct RecordFields<AnalysisTrace> {
    using R = AnalysisTrace;
    static constexpr auto fields = std::tuple{
        field("passed", &R::passed),   field("audio", &R::audio),       field("asr", &R::asr),
        field("phoneme", &R::phoneme), field("timeline", &R::timeline), field("violations", &R::violations),
    };
};

}  // namespace tarvello::engine
