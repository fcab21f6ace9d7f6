/*
 * Checks that an analysis result survives the trip between JSON and struct, mostly from one
 * hand-written document with many nested sections. Tests read that document, write it back, and
 * spoil one member at a time, expecting the error to name the path to it. Others start from a
 * nearly empty result to show which keys are written regardless, and how NaN in free-form debug
 * data differs from a non-finite typed number. The last two cover small records and the joining of
 * expected IPA.
 */
#include <cmath>
#include <limits>

#include "wire/analysis_result_json.hpp"
#include "wire_test_support.hpp"

namespace tarvello::engine {
namespace {

using Kind = WireCodingError::Kind;
using testing::expectDecodeError;
using testing::keysOf;

// Several tests share this text, so an edit here can reach all of them. Similar fields hold
// different values (cat and cap, for one), so swapped members would show. The last key belongs to
// no member, and "heard" has no review timeline.
const char* kHandWrittenResult = R"({
    "transcript": "the cat", "recognized_transcript": "the cap",
    "actual_ipa": "ð ə k æ p", "actual_word_ipas": ["ð ə", "k æ p"],
    "expected_ipa": "ð ə | k æ t", "expected_word_ipas": ["ð ə", "k æ t"],
    "accent_markers": [{"word_index": 1, "word": "cat", "actual_ipa": "k æ p", "expected_ipa": "k æ t",
                        "edit_distance": 1}],
    "grammar_errors": [{"span": "the cat", "original": "cat", "corrected": "cats", "severity": "med",
                        "explanation": "plural"}],
    "gop_scores": [{"word_index": 0, "word_ipa": "ð ə", "phonemes": [], "skipped_ipas": []}],
    "utterance_gop": {"word_count": 2, "phoneme_count": 5, "utterance_score_0_100": 64},
    "phoneme_debug": {"timings": {"asr_ms": 120, "ratio": 0.5}, "flags": [true, null, "x"], "n": null},
    "recording_quality": {"quality": "fair", "clipped": false, "snr_db": 14.5, "reason": "low_level"},
    "preprocessing_version": "hp80.spectral", "phoneme_frame_rate_hz": 49.9,
    "rms_contour": [0.0123, 0.5], "rms_hop_ms": 20, "rms_window_ms": 40,
    "f0_contour": [0, 182.5], "f0_hop_ms": 20,
    "review_timeline": {"source": "engine_forced_alignment", "duration_ms": 800, "audio_offset_ms": 0,
                        "words": [], "phonemes": []},
    "analysis_trace": {"passed": true, "violations": [],
                       "audio": {"source_sample_rate": 48000, "source_channels": 1, "source_frames": 38400,
                                 "prepared_sample_rate": 16000, "prepared_frames": 12800,
                                 "source_duration_ms": 800, "prepared_duration_ms": 800},
                       "asr": {"word_count": 2, "invalid_window_count": 0, "non_monotonic_window_count": 0,
                               "out_of_duration_window_count": 0},
                       "phoneme": {"frame_count": 40}},
    "model_bundle": {"brand": "PemberwickVantor", "version": "0.1", "models": []},
    "heard": {"words": ["the", "cap"], "word_expected_ipas": ["ð ə", "k æ p"], "word_actual_ipas": ["ð ə", ""]},
    "from_a_newer_engine": 1})";

TEST(AnalyzeResult, ReadsHandWrittenJson) {
    auto result = fromJson<AnalyzeResult>(nlohmann::json::parse(kHandWrittenResult));
    EXPECT_EQ(result.transcript, "the cat");
    EXPECT_EQ(result.recognizedTranscript, "the cap");
    EXPECT_EQ(result.actualWordIpas, (std::vector<std::string>{"ð ə", "k æ p"}));
    // The braces follow member order, with actual IPA before expected; swapping the two strings
    // would still compile and only fail here.
    EXPECT_EQ(result.accentMarkers, (std::vector<AccentMarker>{{1, "cat", "k æ p", "k æ t", 1}}));
    EXPECT_EQ(result.grammarErrors->at(0).severity, Severity::med);
    EXPECT_EQ(result.gopScores->size(), 1u);
    EXPECT_EQ(result.utteranceGop->utteranceScore0to100, 64);
    const auto& debug = *result.phonemeDebug;
    EXPECT_EQ(debug.at("timings").objectValue()->at("asr_ms"), AnyCodable(120));
    EXPECT_EQ(debug.at("timings").objectValue()->at("ratio"), AnyCodable(0.5));
    // A null inside debug data stays as an entry that holds null, whereas a null for a typed
    // optional reads as absent.
    EXPECT_TRUE(debug.at("n").isNull());
    EXPECT_EQ(result.recordingQuality, (RecordingQuality{"fair", false, 14.5, "low_level"}));
    EXPECT_EQ(result.phonemeFrameRateHz, 49.9);
    // The contour is stored as float, so 0.0123 is rounded on reading, and the expected value is
    // rounded in the same way.
    EXPECT_EQ(result.rmsContour, (std::vector<float>{0.0123f, 0.5f}));
    EXPECT_EQ(result.f0Contour, (std::vector<float>{0.0f, 182.5f}));
    EXPECT_EQ(result.rmsWindowMs, 40);
    EXPECT_EQ(result.reviewTimeline->durationMs, 800);
    EXPECT_TRUE(result.analysisTrace->passed);
    EXPECT_EQ(result.modelBundle->brand, "PemberwickVantor");
    EXPECT_EQ(result.heard->wordActualIpas, (std::vector<std::string>{"ð ə", ""}));
    EXPECT_FALSE(result.heard->reviewTimeline);
}

TEST(AnalyzeResult, WritesBackWhatItRead) {
    auto json = nlohmann::json::parse(kHandWrittenResult);
    auto written = toJson(fromJson<AnalyzeResult>(json));
    // Reading dropped the unknown key, so it has to leave the expected document as well. All else
    // must match: 0.0123 has passed through a float and must come back without extra digits. The 0
    // in f0_contour matches even if written as 0.0, because nlohmann compares numbers by value.
    json.erase("from_a_newer_engine");
    EXPECT_EQ(written, json);
}

TEST(AnalyzeResult, AllOptionalsAbsentWritesTheSixRequiredKeys) {
    AnalyzeResult result{.transcript = "", .actualIpa = "", .expectedIpa = ""};
    auto json = toJson(result);
    EXPECT_EQ(keysOf(json), (std::set<std::string>{"transcript", "actual_ipa", "actual_word_ipas",
                                                   "expected_ipa", "expected_word_ipas", "accent_markers"}));
    // An empty required list is written as [] and not left out; without the key, the result could
    // not be read back.
    EXPECT_EQ(json["accent_markers"], nlohmann::json::array());
    EXPECT_EQ(keysOf(toJson(fromJson<AnalyzeResult>(json))), keysOf(json));
}

TEST(AnalyzeResult, DebugNaNIsWrittenAsNullWhileOtherNaNsFailTheResult) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    AnalyzeResult result;
    result.phonemeDebug = std::map<std::string, AnyCodable>{{"margin", nan}, {"ok", 1}};
    auto json = toJson(result);
    EXPECT_TRUE(json["phoneme_debug"]["margin"].is_null());
    EXPECT_EQ(json["phoneme_debug"]["ok"], 1);
    // The debug map still holds its NaN, and that was written as null above. The failure now comes
    // from the typed member alone, which has no such fallback.
    result.phonemeFrameRateHz = std::numeric_limits<double>::infinity();
    testing::expectCodingError([&] { toJson(result); }, Kind::unencodableNumber, "phoneme_frame_rate_hz");
}

TEST(AnalyzeResult, MissingOrNullRequiredMembersFailTheWholeResult) {
    auto json = nlohmann::json::parse(kHandWrittenResult);
    for (const char* key : {"transcript", "actual_ipa", "actual_word_ipas", "expected_ipa",
                            "expected_word_ipas", "accent_markers"}) {
        // Each pass spoils a fresh copy, so only one key is wrong at a time and the error can be
        // pinned to it.
        auto without = json;
        without.erase(key);
        expectDecodeError<AnalyzeResult>(without.dump(), Kind::missingKey, key);
        // A null is told apart from an erased key: the kind is nullValue here and missingKey
        // above.
        auto nulled = json;
        nulled[key] = nullptr;
        expectDecodeError<AnalyzeResult>(nulled.dump(), Kind::nullValue, key);
    }
    // Here "med" is the accepted spelling, so the longer word fails. The path joins the key, the
    // list index counted from 0, and the inner key.
    json["grammar_errors"][0]["severity"] = "medium";
    expectDecodeError<AnalyzeResult>(json.dump(), Kind::badValue, "grammar_errors[0].severity");
}

TEST(AnalysisResultRecords, SmallRecordsRoundTripCompareAndHash) {
    AccentMarker a{0, "w", "a", "b", 2};
    EXPECT_EQ(testing::roundTrip(a), a);
    // The second marker is built separately, so the hash has to depend on the contents of the
    // strings and not on where they are stored.
    EXPECT_EQ(std::hash<AccentMarker>{}(a), std::hash<AccentMarker>{}(AccentMarker{0, "w", "a", "b", 2}));
    EXPECT_NE(a, (AccentMarker{0, "w", "a", "b", 3}));
    GrammarError g{"s", "o", "c", Severity::high, "e"};
    EXPECT_EQ(testing::roundTrip(g), g);
    // Leaves the signal-to-noise ratio and the reason unset, so just two keys are expected in the
    // JSON.
    RecordingQuality good{"good", false};
    EXPECT_EQ(keysOf(toJson(good)), (std::set<std::string>{"quality", "clipped"}));
    EXPECT_EQ(testing::roundTrip(good), good);
}

TEST(AnalysisResultRecords, ExpectedIpaJoinsWordIpasWithABar) {
    // The bar goes between words only, so three words give two bars, and the space inside "b c" is
    // kept. One word gets no bar, and an empty list gives an empty string.
    EXPECT_EQ(joinExpectedIpa({"a", "b c", "d"}), "a | b c | d");
    EXPECT_EQ(joinExpectedIpa({"a b"}), "a b");
    EXPECT_EQ(joinExpectedIpa({}), "");
}

}  // namespace
}  // namespace tarvello::engine
