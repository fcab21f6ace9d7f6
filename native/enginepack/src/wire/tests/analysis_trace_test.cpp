/*
 * Checks the JSON form of the analysis trace against one sample built twice, once as a struct and
 * once as hand-written text. The two must stay in step: a value changed in sampleTrace has to
 * change in the JSON as well. The other tests take the sample, clear its optional parts or pick
 * single violations, and look at which keys are left.
 */
#include "wire/analysis_trace_json.hpp"
#include "wire_test_support.hpp"

namespace tarvello::engine {
namespace {

using Kind = WireCodingError::Kind;
using testing::keysOf;
using testing::roundTrip;

AnalysisTrace sampleTrace() {
    // Filled by position, so reordering struct members can move values without a compile error.
    // The numbers agree with each other: 88200 frames at 44100 Hz and 32000 at 16000 Hz both make
    // 2000 ms, and 2000 minus 2040 gives the delta of -40.
    return AnalysisTrace{
        false,
        {44100, 2, 88200, 16000, 32000, 2000, 2000},
        {3, 120, 1880, 1, 0, 0},
        {50.0, 100, 2000},
        AnalysisTraceTimeline{2040, 3, 9, 1990, 2040, -40},
        {{"asr", "invalid_word_window", "word 2 has no usable window", AnalysisTraceSeverity::warning, 0},
         {"timeline", "timeline_too_long", "timeline ends 40 ms late", AnalysisTraceSeverity::error}},
    };
}

TEST(AnalysisTrace, ReadsHandWrittenJson) {
    auto trace = fromJson<AnalysisTrace>(nlohmann::json::parse(R"({
        "passed": false,
        "audio": {"source_sample_rate": 44100, "source_channels": 2, "source_frames": 88200,
                  "prepared_sample_rate": 16000, "prepared_frames": 32000, "source_duration_ms": 2000,
                  "prepared_duration_ms": 2000},
        "asr": {"word_count": 3, "first_word_start_ms": 120, "last_word_end_ms": 1880, "invalid_window_count": 1,
                "non_monotonic_window_count": 0, "out_of_duration_window_count": 0},
        "phoneme": {"frame_rate_hz": 50, "frame_count": 100, "inferred_duration_ms": 2000},
        "timeline": {"duration_ms": 2040, "word_count": 3, "phoneme_count": 9, "max_word_end_ms": 1990,
                     "max_phoneme_end_ms": 2040, "duration_delta_ms": -40},
        "violations": [
            {"stage": "asr", "code": "invalid_word_window", "message": "word 2 has no usable window",
             "severity": "warning", "word_index": 0},
            {"stage": "timeline", "code": "timeline_too_long", "message": "timeline ends 40 ms late",
             "severity": "error"}]})"));
    // The text has a frame rate of 50 and the sample 50.0, so this also shows a whole number
    // reading into a floating member.
    EXPECT_EQ(trace, sampleTrace());
    EXPECT_EQ(trace.timeline->durationDeltaMs, -40);
    EXPECT_EQ(roundTrip(trace), trace);
}

TEST(AnalysisTrace, LeavesOutAbsentSummariesAndKeepsItsRequiredKeys) {
    auto trace = sampleTrace();
    trace.timeline.reset();
    trace.violations.clear();
    trace.asr.firstWordStartMs.reset();
    trace.asr.lastWordEndMs.reset();
    // Only the frame count stays: it is a plain member, so it is written even when 0.
    trace.phoneme = {std::nullopt, 0, std::nullopt};
    auto json = toJson(trace);
    EXPECT_EQ(keysOf(json), (std::set<std::string>{"passed", "audio", "asr", "phoneme", "violations"}));
    EXPECT_EQ(json["violations"], nlohmann::json::array());
    EXPECT_EQ(keysOf(json["phoneme"]), std::set<std::string>{"frame_count"});
    // Six members less the two reset above leaves four.
    EXPECT_EQ(keysOf(json["asr"]).size(), 4u);
    EXPECT_EQ(roundTrip(trace), trace);
}

TEST(AnalysisTrace, ViolationsCarryWordIndexOnlyWhenSet) {
    auto trace = sampleTrace();
    // Index 0 is a set value and must be written; testing the number and not the optional would
    // lose it.
    EXPECT_EQ(toJson(trace.violations[0])["word_index"], 0);
    EXPECT_EQ(keysOf(toJson(trace.violations[1])),
              (std::set<std::string>{"stage", "code", "message", "severity"}));
    // The capital W is enough to fail, as raw values are matched by exact text.
    testing::expectDecodeError<AnalysisTraceViolation>(
        R"({"stage":"a","code":"b","message":"c","severity":"Warning"})", Kind::badValue, "severity");
    EXPECT_EQ(fromJson<AnalysisTraceViolation>(
                  nlohmann::json::parse(R"({"stage":"a","code":"b","message":"c","severity":"info"})"))
                  .severity,
              AnalysisTraceSeverity::info);
}

}  // namespace
}  // namespace tarvello::engine
