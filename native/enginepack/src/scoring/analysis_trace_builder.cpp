/*
 * Audits the timing data of one analysis run and gathers the findings in a trace. The build
 * function turns source and prepared audio into milliseconds, then passes the prepared duration to
 * the recogniser, phoneme and timeline audits as their reference. Each audit returns a summary and
 * appends violations to one shared list, so their order follows the stages. The trace passes when
 * no violation has error severity, which is decided after the last audit. The timeline audit can
 * also be run alone.
 */
#include "scoring/analysis_trace_builder.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "scoring/rounding.hpp"

namespace tarvello::engine::AnalysisTraceBuilder {
namespace {

using Severity = AnalysisTraceSeverity;
using Violations = std::vector<AnalysisTraceViolation>;

std::string str(std::int64_t value) {
    return std::to_string(value);
}

// |a - b| > tolerance without overflowing on extreme values.
bool exceeds(std::int64_t a, std::int64_t b, std::int64_t tolerance) {
    const long double difference = std::fabs(static_cast<long double>(a) - static_cast<long double>(b));
    // The limit itself is allowed: with a tolerance of 50, 1000 against 1050 is accepted and 1051
    // is not.
    return difference > static_cast<long double>(tolerance);
}

// The word index stays empty for findings about a whole stage and is set for those tied to one
// word.
void raise(Violations& violations, const char* stage, const char* code, std::string message,
           Severity severity, std::optional<std::int64_t> wordIndex = std::nullopt) {
    violations.push_back({stage, code, std::move(message), severity, wordIndex});
}

AnalysisTraceAsr auditAsr(const Transcription& transcription, std::int64_t rawAudioMs,
                          Violations& violations) {
    AnalysisTraceAsr summary;
    // Counts the words with unusable windows too; those are tallied separately below.
    summary.wordCount = static_cast<std::int64_t>(transcription.words.size());
    std::int64_t previousEnd = 0;
    bool seenUsable = false;
    for (std::size_t i = 0; i < transcription.words.size(); ++i) {
        const TranscriptWord& word = transcription.words[i];
        const auto index = static_cast<std::int64_t>(i);
        // Presence is tested before the values are read. The negated comparison rejects
        // zero-length windows as well as reversed ones.
        if (!word.startSec || !word.endSec || !std::isfinite(*word.startSec) ||
            !std::isfinite(*word.endSec) || !(*word.startSec < *word.endSec)) {
            ++summary.invalidWindowCount;
            raise(violations, "asr", "invalid_word_window",
                  "ASR word '" + word.word + "' has invalid start/end seconds", Severity::warning, index);
            // A word without a usable window leaves previousEnd and the first and last times
            // alone, so the next word is compared with the last usable one.
            continue;
        }
        const std::int64_t startMs = roundHalfAwayFromZero(*word.startSec * 1000.0);
        const std::int64_t endMs = roundHalfAwayFromZero(*word.endSec * 1000.0);
        // The first usable word has no predecessor, so a negative start is reported below as out
        // of duration and not as an ordering error.
        if (!seenUsable) {
            summary.firstWordStartMs = startMs;
        } else if (startMs < previousEnd) {
            ++summary.nonMonotonicWindowCount;
            raise(violations, "asr", "non_monotonic_word_window",
                  "ASR word '" + word.word + "' starts at " + str(startMs) + "ms before previous end " +
                      str(previousEnd) + "ms",
                  Severity::error, index);
        }
        // No tolerance applies here: one millisecond past the audio is an error.
        if (startMs < 0 || endMs > rawAudioMs) {
            ++summary.outOfDurationWindowCount;
            raise(violations, "asr", "word_window_out_of_duration",
                  "ASR word '" + word.word + "' window " + str(startMs) + ".." + str(endMs) +
                      "ms escapes raw duration " + str(rawAudioMs) + "ms",
                  Severity::error, index);
        }
        seenUsable = true;
        // Keeps the furthest end so far. With words at 0..900, 100..300 and 400..500, the third is
        // still reported because 400 lies before 900.
        previousEnd = std::max(previousEnd, endMs);
        // Takes the end of the latest usable word in list order, which in that example is 500 and
        // not the furthest end, 900.
        summary.lastWordEndMs = endMs;
    }
    return summary;
}

AnalysisTracePhoneme auditPhoneme(std::optional<double> frameRateHz, std::int64_t frameCount,
                                  std::int64_t rawAudioMs, std::int64_t tolerance, Violations& violations) {
    AnalysisTracePhoneme summary{frameRateHz, frameCount, std::nullopt};
    // Written as a negated comparison; a missing, infinite, NaN, zero or negative rate ends the
    // audit before the division, with the duration left empty.
    if (!frameRateHz || !std::isfinite(*frameRateHz) || !(*frameRateHz > 0)) {
        raise(violations, "phoneme", "missing_frame_rate",
              "phoneme recognition did not report a positive frame rate", Severity::error);
        return summary;
    }
    // For example, 150 frames at 50 frames a second give 3000 ms.
    const std::int64_t inferredMs =
        roundHalfAwayFromZero(static_cast<double>(frameCount) * 1000.0 / *frameRateHz);
    // Zero frames also infer 0 ms, so the same input can raise the drift warning below as well.
    if (frameCount < 1)
        raise(violations, "phoneme", "empty_frame_sequence", "phoneme recognition returned no frames",
              Severity::error);
    // A warning, so drift of the frame clock doesn't fail the trace by itself.
    if (exceeds(inferredMs, rawAudioMs, tolerance))
        raise(violations, "phoneme", "frame_clock_duration_drift",
              "phoneme frame clock " + str(inferredMs) + "ms differs from raw duration " + str(rawAudioMs) +
                  "ms",
              Severity::warning);
    summary.inferredDurationMs = inferredMs;
    return summary;
}

std::optional<AnalysisTraceTimeline> auditTimeline(const std::optional<ReviewTimeline>& timeline,
                                                   std::int64_t rawAudioMs, std::int64_t tolerance,
                                                   Violations& violations) {
    // A missing timeline is an error in itself, and nothing further can be checked.
    if (!timeline) {
        raise(violations, "timeline", "missing_review_timeline", "engine did not emit review_timeline",
              Severity::error);
        return std::nullopt;
    }
    AnalysisTraceTimeline summary;
    summary.durationMs = timeline->durationMs;
    summary.wordCount = static_cast<std::int64_t>(timeline->words.size());
    summary.phonemeCount = static_cast<std::int64_t>(timeline->phonemes.size());
    // The first end seeds the maximum instead of zero, so a list of negative ends still gives its
    // true maximum.
    for (const auto& word : timeline->words)
        summary.maxWordEndMs = std::max(summary.maxWordEndMs.value_or(word.endMs), word.endMs);
    for (const auto& phoneme : timeline->phonemes)
        summary.maxPhonemeEndMs = std::max(summary.maxPhonemeEndMs.value_or(phoneme.endMs), phoneme.endMs);
    const std::int64_t duration = timeline->durationMs;
    // Signed: positive when the timeline is longer than the audio.
    summary.durationDeltaMs = duration - rawAudioMs;
    if (exceeds(duration, rawAudioMs, tolerance))
        raise(violations, "timeline", "duration_mismatch",
              "review_timeline.duration_ms " + str(duration) + " differs from raw duration " +
                  str(rawAudioMs) + "ms",
              Severity::error);

    // Starts at 0 and applies to the first word too, so a negative start there is reported as an
    // overlap, unlike in auditAsr.
    std::int64_t previousEnd = 0;
    std::map<std::int64_t, const ReviewTimelineWord*> byIndex;
    for (const ReviewTimelineWord& word : timeline->words) {
        const std::string span = str(word.startMs) + ".." + str(word.endMs) + "ms";
        // The checks are independent and one word can raise several. In a timeline of 300 ms, a
        // word at 500..400 after one ending at 600 is negative, overlapping and past the end.
        if (word.endMs < word.startMs)
            raise(violations, "timeline", "negative_word_span", "word '" + word.word + "' has span " + span,
                  Severity::error, word.wordIndex);
        if (word.endMs == word.startMs)
            raise(violations, "timeline", "zero_width_word_span",
                  "word '" + word.word + "' has zero-width span at " + str(word.endMs) + "ms",
                  Severity::error, word.wordIndex);
        if (word.startMs < previousEnd)
            raise(violations, "timeline", "overlapping_word_span",
                  "word '" + word.word + "' starts at " + str(word.startMs) + "ms before previous end " +
                      str(previousEnd) + "ms",
                  Severity::error, word.wordIndex);
        if (word.endMs > duration)
            raise(violations, "timeline", "word_escapes_timeline",
                  "word '" + word.word + "' ends at " + str(word.endMs) + "ms after timeline duration " +
                      str(duration) + "ms",
                  Severity::error, word.wordIndex);
        previousEnd = std::max(previousEnd, word.endMs);
        // If two words share an index the later one replaces the earlier, and phonemes are then
        // checked against the later one. The pointers refer into timeline->words, which doesn't
        // change here.
        byIndex[word.wordIndex] = &word;
    }
    for (const ReviewTimelinePhoneme& phoneme : timeline->phonemes) {
        const auto found = byIndex.find(phoneme.wordIndex);
        if (found == byIndex.end()) {
            raise(violations, "timeline", "phoneme_missing_word",
                  "phoneme '" + phoneme.ipa + "' references missing word index " + str(phoneme.wordIndex),
                  Severity::error, phoneme.wordIndex);
            // With no word to compare against, the span checks below are skipped for this phoneme.
            continue;
        }
        const ReviewTimelineWord& word = *found->second;
        const std::string span = str(phoneme.startMs) + ".." + str(phoneme.endMs) + "ms";
        // Sharing an edge with the word is fine; there is no tolerance beyond it.
        if (phoneme.startMs < word.startMs || phoneme.endMs > word.endMs)
            raise(violations, "timeline", "phoneme_outside_word",
                  "phoneme '" + phoneme.ipa + "' " + span + " escapes word '" + word.word + "' " +
                      str(word.startMs) + ".." + str(word.endMs) + "ms",
                  Severity::error, phoneme.wordIndex);
        // Unlike words, phonemes of zero width are not reported.
        if (phoneme.endMs < phoneme.startMs)
            raise(violations, "timeline", "negative_phoneme_span",
                  "phoneme '" + phoneme.ipa + "' has span " + span, Severity::error, phoneme.wordIndex);
    }
    return summary;
}

}  // namespace

std::int64_t durationMs(std::int64_t frames, double sampleRate) {
    // Too few frames, or a rate that is NaN or below 1, count as no audio and give 0, which also
    // keeps the division from a zero rate.
    if (frames < 1 || !(sampleRate >= 1)) return 0;
    return roundHalfAwayFromZero(static_cast<double>(frames) * 1000.0 / sampleRate);
}

AnalysisTrace build(const AudioPrep::PreparedAudio& prepared, const Transcription& transcription,
                    std::optional<double> phonemeFrameRateHz, std::int64_t phonemeFrameCount,
                    const std::optional<ReviewTimeline>& reviewTimeline, std::int64_t durationToleranceMs) {
    const std::int64_t sourceMs = durationMs(prepared.sourceFrames, prepared.sourceSampleRate);
    const auto preparedFrames = static_cast<std::int64_t>(prepared.samples.size());
    const std::int64_t preparedMs = durationMs(preparedFrames, prepared.sampleRate);

    AnalysisTrace trace;
    Violations& violations = trace.violations;
    // Compares the durations before and after preparation, so resampling is no violation while
    // lost or added time beyond the tolerance is.
    if (exceeds(sourceMs, preparedMs, durationToleranceMs))
        raise(violations, "audio", "prepared_duration_drift",
              "prepared audio duration " + str(preparedMs) + "ms differs from source duration " +
                  str(sourceMs) + "ms",
              Severity::error);
    // From here on the "raw" duration in the audits and their messages is the prepared one, since
    // that is what gets passed in.
    trace.asr = auditAsr(transcription, preparedMs, violations);
    trace.phoneme =
        auditPhoneme(phonemeFrameRateHz, phonemeFrameCount, preparedMs, durationToleranceMs, violations);
    trace.timeline = auditTimeline(reviewTimeline, preparedMs, durationToleranceMs, violations);
    // Has to follow the audits, because it reads the finished list; an empty list passes.
    trace.passed = std::none_of(violations.begin(), violations.end(), [](const AnalysisTraceViolation& v) {
        return v.severity == Severity::error;
    });
    trace.audio = {static_cast<std::int64_t>(prepared.sourceSampleRate),
                   prepared.sourceChannels,
                   prepared.sourceFrames,
                   prepared.sampleRate,
                   preparedFrames,
                   sourceMs,
                   preparedMs};
    return trace;
}

std::vector<AnalysisTraceViolation> auditTimelineOnly(const ReviewTimeline& timeline, std::int64_t rawAudioMs,
                                                      std::int64_t durationToleranceMs) {
    Violations violations;
    // The summary is dropped, and the returned list holds timeline findings alone, in the order
    // they were raised.
    auditTimeline(timeline, rawAudioMs, durationToleranceMs, violations);
    return violations;
}

}  // namespace tarvello::engine::AnalysisTraceBuilder
