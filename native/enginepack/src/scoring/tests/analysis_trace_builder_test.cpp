/*
 * Checks the trace that compares one take's clocks: source audio, prepared audio, recogniser
 * words, phoneme frames and review timeline. The helpers make a take whose parts agree, and the
 * tests then disturb one part and compare the violations' codes or messages in order. Most takes
 * last 2000 ms, so a violation in a test comes from the part it disturbed.
 */
#include "scoring/analysis_trace_builder.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace tarvello::engine {
namespace {

namespace T = AnalysisTraceBuilder;
using Severity = AnalysisTraceSeverity;

// The prepared rate is fixed at 16000, so samples / 16 is the prepared length in ms, while
// sourceFrames / sourceRate gives the source length. Passing them separately lets a test make the
// two drift apart.
AudioPrep::PreparedAudio prepared(std::int64_t sourceFrames, int sourceRate, std::size_t samples) {
    AudioPrep::PreparedAudio audio;
    audio.samples.assign(samples, 0.0f);
    audio.sampleRate = 16000;
    audio.sourceSampleRate = sourceRate;
    audio.sourceChannels = 1;
    audio.sourceFrames = sourceFrames;
    return audio;
}

// The words meet at 500 ms and the phonemes fill them without gaps. The spans end at 1000 ms
// whatever durationMs is, so a shorter duration would no longer be well formed.
ReviewTimeline wellFormed(std::int64_t durationMs) {
    ReviewTimeline timeline;
    timeline.durationMs = durationMs;
    timeline.words = {{0, "hi", 0, 500}, {1, "there", 500, 1000}};
    timeline.phonemes = {{0, "hi", "h", 0, 200}, {0, "hi", "a", 200, 500}, {1, "there", "t", 500, 1000}};
    return timeline;
}

Transcription words(std::vector<TranscriptWord> list) {
    return {"", std::move(list), {}, {}};
}

// Keeps the order in which violations were reported, so comparing the result also pins the order
// of the checks.
std::vector<std::string> codes(const AnalysisTrace& trace) {
    std::vector<std::string> out;
    for (const auto& v : trace.violations) out.push_back(v.code);
    return out;
}

TEST(AnalysisTraceBuilder, CleanTakePasses) {
    // The clocks agree at 2000 ms: 96000 / 48000, 32000 / 16000 and 100 frames / 50 Hz are each 2
    // s.
    const auto trace = T::build(prepared(96000, 48000, 32000), words({{"hi", 0.0, 0.5}, {"there", 0.5, 1.0}}),
                                50.0, 100, wellFormed(2000), T::defaultDurationToleranceMs);
    EXPECT_TRUE(trace.passed);
    EXPECT_TRUE(trace.violations.empty());
    EXPECT_EQ(trace.audio.sourceDurationMs, 2000);
    EXPECT_EQ(trace.audio.preparedDurationMs, 2000);
    EXPECT_EQ(trace.phoneme.inferredDurationMs, 2000);
    EXPECT_EQ(trace.timeline->durationDeltaMs, 0);
    EXPECT_EQ(trace.asr.lastWordEndMs, 1000);
}

TEST(AnalysisTraceBuilder, ToleranceIsStrict) {
    // 32000 samples at 16 kHz = 2000 ms against sources of 2120 and 2121 ms.
    const auto within = T::build(prepared(2120, 1000, 32000), {}, 50.0, 100, wellFormed(2000), 120);
    EXPECT_TRUE(within.passed);
    const auto beyond = T::build(prepared(2121, 1000, 32000), {}, 50.0, 100, wellFormed(2000), 120);
    EXPECT_FALSE(beyond.passed);
    ASSERT_EQ(codes(beyond), (std::vector<std::string>{"prepared_duration_drift"}));
    EXPECT_EQ(beyond.violations[0].message,
              "prepared audio duration 2000ms differs from source duration 2121ms");
    EXPECT_EQ(beyond.violations[0].stage, "audio");
}

TEST(AnalysisTraceBuilder, Durations) {
    // A third of a second is 333.3 ms and gives 333, and 1 / 2000 s is 0.5 ms and rounds up to 1.
    // A rate of zero gives 0 rather than a division by zero.
    EXPECT_EQ(T::durationMs(1, 3), 333);
    EXPECT_EQ(T::durationMs(1, 2000), 1);
    EXPECT_EQ(T::durationMs(0, 16000), 0);
    EXPECT_EQ(T::durationMs(100, 0), 0);
}

TEST(AnalysisTraceBuilder, RecognizerWordWindows) {
    struct Case {
        const char* name;
        std::vector<TranscriptWord> words;
        std::vector<std::string> messages;
        bool passed;
    };
    // A word without a usable window is reported but leaves the trace passed, whereas an overlap
    // or a window outside the audio fails it. The tiny word would round to 0..0 ms and still draws
    // no message, so its window has to be judged in seconds, before rounding.
    const std::vector<Case> cases{
        {"zero length", {{"a", 1.2, 1.2}}, {"ASR word 'a' has invalid start/end seconds"}, true},
        {"no end", {{"a", 1.2, std::nullopt}}, {"ASR word 'a' has invalid start/end seconds"}, true},
        {"overlap",
         {{"a", 0.0, 0.5}, {"b", 0.4, 0.9}},
         {"ASR word 'b' starts at 400ms before previous end 500ms"},
         false},
        {"before zero",
         {{"a", -0.1, 0.3}},
         {"ASR word 'a' window -100..300ms escapes raw duration 2000ms"},
         false},
        {"at the end", {{"a", 1.0, 2.0}}, {}, true},
        {"past the end",
         {{"a", 1.0, 2.001}},
         {"ASR word 'a' window 1000..2001ms escapes raw duration 2000ms"},
         false},
        {"tiny but usable", {{"a", 0.0001, 0.0002}}, {}, true},
        {"against the latest end",
         {{"a", 0.0, 1.0}, {"b", 1.0, 1.5}, {"c", 1.2, 1.4}},
         {"ASR word 'c' starts at 1200ms before previous end 1500ms"},
         false},
    };
    for (const Case& c : cases) {
        const auto trace =
            T::build(prepared(32000, 16000, 32000), words(c.words), 50.0, 100, wellFormed(2000), 120);
        // Comparing the whole list also catches an extra message, not just a missing one.
        std::vector<std::string> messages;
        for (const auto& v : trace.violations) messages.push_back(v.message);
        EXPECT_EQ(messages, c.messages) << c.name;
        EXPECT_EQ(trace.passed, c.passed) << c.name;
    }
    // Word c ends at 1400 ms although b ended at 1500, so lastWordEndMs is the end of the last
    // word in the list, not the greatest end. The overlap check does use the greatest, as its
    // message shows.
    const auto last =
        T::build(prepared(32000, 16000, 32000), words(cases.back().words), 50.0, 100, wellFormed(2000), 120);
    EXPECT_EQ(last.asr.lastWordEndMs, 1400);
    EXPECT_EQ(last.violations[0].wordIndex, 2);
}

TEST(AnalysisTraceBuilder, PhonemeFrameClock) {
    // No frames at 50 Hz infer 0 ms, so the empty sequence is reported first and the drift from
    // 2000 ms follows as a warning.
    const auto empty = T::build(prepared(32000, 16000, 32000), {}, 50.0, 0, wellFormed(2000), 120);
    EXPECT_EQ(codes(empty), (std::vector<std::string>{"empty_frame_sequence", "frame_clock_duration_drift"}));
    EXPECT_EQ(empty.violations[1].severity, Severity::warning);
    EXPECT_EQ(empty.violations[1].message, "phoneme frame clock 0ms differs from raw duration 2000ms");

    // Without a frame rate no duration can be inferred, so only the missing rate is reported, with
    // no drift beside it.
    const auto missing =
        T::build(prepared(32000, 16000, 32000), {}, std::nullopt, 100, wellFormed(2000), 120);
    EXPECT_EQ(codes(missing), (std::vector<std::string>{"missing_frame_rate"}));
    EXPECT_EQ(missing.phoneme, (AnalysisTracePhoneme{std::nullopt, 100, std::nullopt}));
    // A rate of zero counts as missing for the check, yet the trace keeps the 0.0 it was given.
    const auto zero = T::build(prepared(32000, 16000, 32000), {}, 0.0, 100, wellFormed(2000), 120);
    EXPECT_EQ(zero.phoneme.frameRateHz, 0.0);
    EXPECT_EQ(codes(zero), (std::vector<std::string>{"missing_frame_rate"}));
}

TEST(AnalysisTraceBuilder, TimelineAudit) {
    const auto none = T::build(prepared(32000, 16000, 32000), {}, 50.0, 100, std::nullopt, 120);
    EXPECT_EQ(codes(none), (std::vector<std::string>{"missing_review_timeline"}));
    EXPECT_FALSE(none.timeline);
    EXPECT_FALSE(none.passed);

    ReviewTimeline broken;
    broken.durationMs = 2200;
    // Word a starts before the initial previous end of 0, b is empty, and c passes the timeline's
    // 2200 ms. Both b and c carry index 1, and the message for phoneme x measures it against c's
    // 150..2300.
    broken.words = {{0, "a", -5, 100}, {1, "b", 100, 100}, {1, "c", 150, 2300}};
    // Phoneme y is also reversed (10..5), but only its missing word is expected: with no word to
    // hold it, its span is not reported. Phoneme z lies inside word a, so its reversed span is its
    // one fault.
    broken.phonemes = {{1, "c", "x", 100, 2400}, {7, "?", "y", 10, 5}, {0, "a", "z", 50, 40}};
    const auto violations = T::auditTimelineOnly(broken, 2000, 120);
    std::vector<std::string> messages;
    for (const auto& v : violations) messages.push_back(v.message);
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "review_timeline.duration_ms 2200 differs from raw duration 2000ms",
                            "word 'a' starts at -5ms before previous end 0ms",
                            "word 'b' has zero-width span at 100ms",
                            "word 'c' ends at 2300ms after timeline duration 2200ms",
                            "phoneme 'x' 100..2400ms escapes word 'c' 150..2300ms",
                            "phoneme 'y' references missing word index 7",
                            "phoneme 'z' has span 50..40ms",
                        }));
    // 2120 against 2000 is exactly the tolerance, which the timeline's own duration check accepts
    // too.
    EXPECT_TRUE(T::auditTimelineOnly(wellFormed(2000), 2120, 120).empty());

    // With no words there is no greatest word end, so the field is absent rather than 0. The
    // phoneme's violation is expected last, after those of the audio and frame checks.
    ReviewTimeline phonemesOnly;
    phonemesOnly.phonemes = {{0, "", "a", 0, 1}};
    const auto trace = T::build(prepared(0, 16000, 0), {}, 50.0, 0, phonemesOnly, 120);
    EXPECT_EQ(trace.timeline->wordCount, 0);
    EXPECT_FALSE(trace.timeline->maxWordEndMs);
    EXPECT_EQ(trace.violations.back().code, "phoneme_missing_word");
}

}  // namespace
}  // namespace tarvello::engine
