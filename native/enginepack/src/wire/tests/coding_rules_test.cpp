// The coding rules every record follows, shown on small records.
#include <cmath>
#include <limits>

#include "wire/analysis_result_json.hpp"
#include "wire/recognition_records_json.hpp"
#include "wire/synthesis_records_json.hpp"
#include "wire_test_support.hpp"

namespace tarvello::engine {
namespace {

using Kind = WireCodingError::Kind;
using testing::expectCodingError;
using testing::expectDecodeError;
using testing::keysOf;

struct DecodeCase {
    const char* value;         // JSON text of the member's value; nullptr leaves the key out
    std::optional<Kind> kind;  // none: the document reads
};

// Puts a comma before the key, so `before` must hold at least one member and no trailing comma.
// The value is raw JSON, so strings bring their own quotes: "a":1 with key b and value 2 gives
// {"a":1,"b":2}, and a null pointer gives {"a":1}.
std::string withMember(const char* before, const char* key, const char* value) {
    std::string text = std::string("{") + before;
    if (value) text += std::string(",\"") + key + "\":" + value;
    return text + "}";
}

TEST(CodingRules, IntMembersTakeWholeNumbersOnly) {
    // Covers both ends of the 64-bit range and the first number past the top. A number that is not
    // whole or does not fit is a badValue, while another JSON type is a wrongType, even when a
    // quoted "2" looks like a number.
    const DecodeCase cases[] = {
        {"2", {}},
        {"2.0", {}},
        {"-2", {}},
        {"9223372036854775807", {}},
        {"-9223372036854775808", {}},
        {"2.5", Kind::badValue},
        {"1e30", Kind::badValue},
        {"9223372036854775808", Kind::badValue},
        {"\"2\"", Kind::wrongType},
        {"true", Kind::wrongType},
        {"[2]", Kind::wrongType},
        {"null", Kind::nullValue},
        {nullptr, Kind::missingKey},
    };
    for (const auto& c : cases) {
        auto text = withMember(R"("wav_path":"a.wav","factor":1,"cached":false)", "duration_ms", c.value);
        if (c.kind) {
            expectDecodeError<StretchWavResponse>(text, *c.kind, "duration_ms");
        } else {
            auto value = fromJson<StretchWavResponse>(nlohmann::json::parse(text));
            // The comparison is made in double, so 9223372036854775807 becomes 2^63 on both sides.
            EXPECT_EQ(value.durationMs, nlohmann::json::parse(c.value).get<double>()) << text;
        }
    }
    EXPECT_EQ(fromJson<StretchWavResponse>(
                  nlohmann::json::parse(R"({"wav_path":"a","duration_ms":2.0,"factor":1,"cached":true})"))
                  .durationMs,
              2);
}

TEST(CodingRules, FloatingAndBoolAndStringMembersTakeTheirOwnKind) {
    struct Case {
        const char* key;
        const char* value;
        std::optional<Kind> kind;
    };
    // The long number is the largest finite float, so it still reads, while 1e39 fits a double but
    // not the float member and is a badValue.
    const Case cases[] = {
        {"rate", "0.9", {}},
        {"rate", "3", {}},
        {"rate", "3.4028234663852886e38", {}},
        {"rate", "1e39", Kind::badValue},
        {"rate", "\"0.9\"", Kind::wrongType},
        {"align", "true", {}},
        {"align", "1", Kind::wrongType},
        {"align", "\"true\"", Kind::wrongType},
        {"voice_id", "\"v\"", {}},
        {"voice_id", "7", Kind::wrongType},
        {"voice_id", "null", {}},  // optional: null reads as absent
    };
    for (const auto& c : cases) {
        auto text = withMember(R"("text":"hi","locale":"en")", c.key, c.value);
        if (c.kind)
            expectDecodeError<SynthesizeRequest>(text, *c.kind, c.key);
        else
            EXPECT_NO_THROW((void)fromJson<SynthesizeRequest>(nlohmann::json::parse(text))) << text;
    }
    // A required double follows the same rule: quoted digits are not converted, but the whole
    // number 2 reads as 2.0.
    expectDecodeError<StretchWavRequest>(R"({"wav_path":"a","factor":"2"})", Kind::wrongType, "factor");
    EXPECT_EQ(fromJson<StretchWavRequest>(nlohmann::json::parse(R"({"wav_path":"a","factor":2})")).factor,
              2.0);
}

TEST(CodingRules, EnumerationsTakeExactRawValues) {
    // A string outside the list is a badValue and a number is a wrongType. Only "high" reads,
    // which is why the loop can expect Severity::high whenever no error kind is given.
    const DecodeCase cases[] = {
        {"\"high\"", {}},       {"\"medium\"", Kind::badValue}, {"\"High\"", Kind::badValue},
        {"2", Kind::wrongType}, {"null", Kind::nullValue},
    };
    for (const auto& c : cases) {
        auto text =
            withMember(R"("span":"a","original":"b","corrected":"c","explanation":"d")", "severity", c.value);
        if (c.kind)
            expectDecodeError<GrammarError>(text, *c.kind, "severity");
        else
            EXPECT_EQ(fromJson<GrammarError>(nlohmann::json::parse(text)).severity, Severity::high);
    }
    EXPECT_EQ(rawValue(Severity::med), "med");
    EXPECT_EQ(fromRawValue<Severity>("med"), Severity::med);
    // The direct lookup reports an unknown name with an empty optional and does not throw, unlike
    // reading a document.
    EXPECT_FALSE(fromRawValue<Severity>("Med"));
}

TEST(CodingRules, FailuresCarryThePathToTheFailingValue) {
    using testing::expectDecodeError;
    // A failure of the document itself has no key to name, so its path is empty.
    expectDecodeError<Transcription>("[]", Kind::wrongType, "");
    expectDecodeError<Transcription>(R"({"text":"a","words":[{"word":"a"},{"word":3}]})", Kind::wrongType,
                                     "words[1].word");
    // The null is the list element itself, so the path stops at the index. In the next case the
    // missing key is still added to the path, though the document does not contain it.
    expectDecodeError<Transcription>(R"({"text":"a","words":[{"word":"a"},null]})", Kind::nullValue,
                                     "words[1]");
    expectDecodeError<Transcription>(R"({"text":"a","words":[{"start_s":1}]})", Kind::missingKey,
                                     "words[0].word");
    expectDecodeError<AnalyzeResult>(
        R"({"transcript":"","actual_ipa":"","actual_word_ipas":[],"expected_ipa":"","expected_word_ipas":[],
            "accent_markers":[],"gop_scores":[{"word_index":0,"word_ipa":"a","skipped_ipas":[],
            "phonemes":[{"ipa":"a","vocab_id":1,"frame_start":0,"frame_end":2.5}]}]})",
        Kind::badValue, "gop_scores[0].phonemes[0].frame_end");
}

TEST(CodingRules, UnknownKeysAreIgnoredAtEveryDepthAndNullOptionalsReadAsAbsent) {
    auto value = fromJson<Transcription>(nlohmann::json::parse(
        R"({"text":"a b","extra":{"x":1},"detectedLanguage":null,
            "words":[{"word":"a","start_s":null,"future":[1,2]}]})"));
    // In the expected word both times are empty, one because it was null and the other because its
    // key was missing; the record does not keep the difference.
    EXPECT_EQ(value, (Transcription{"a b", {{"a", std::nullopt, std::nullopt}}, std::nullopt, std::nullopt}));
    auto written = toJson(value);
    // Neither the unknown keys nor the nulls come back, so writing out a document that was read
    // may give fewer keys than it had.
    EXPECT_EQ(keysOf(written), (std::set<std::string>{"text", "words"}));
    EXPECT_EQ(keysOf(written["words"][0]), (std::set<std::string>{"word"}));
}

TEST(CodingRules, NonFiniteNumbersMakeTheDocumentUnwritable) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    expectCodingError([&] { toJson(StretchWavRequest{"a", nan, {}}); }, Kind::unencodableNumber, "factor");
    expectCodingError([&] { toJson(SynthesizeRequest{.text = "a", .locale = "b", .paceScale = -inf}); },
                      Kind::unencodableNumber, "pace_scale");
    // Inside a list, the path names the element: the first number is fine, so the error points at
    // index 1.
    AnalyzeResult result;
    result.rmsContour = std::vector<float>{0.1f, std::nanf("")};
    expectCodingError([&] { toJson(result); }, Kind::unencodableNumber, "rms_contour[1]");
    // The NaN contour has to go first; with two bad numbers in the result, the error could name
    // either of them.
    result.rmsContour.reset();
    result.recordingQuality = RecordingQuality{"poor", false, nan, "noisy"};
    expectCodingError([&] { toJson(result); }, Kind::unencodableNumber, "recording_quality.snr_db");
}

TEST(CodingRules, FloatsAreWrittenShortAndReadBackExactly) {
    SynthesizeRequest request{.text = "a", .locale = "en", .rate = 0.9f, .paceScale = 1.1f};
    auto json = toJson(request);
    // Widened to double, 0.9f is about 0.8999999761581421. The short text must still read back to
    // the same float, which the next lines check.
    EXPECT_EQ(json["rate"].dump(), "0.9");
    auto back = testing::roundTrip(request);
    EXPECT_EQ(back.rate, 0.9f);
    EXPECT_EQ(back.paceScale, 1.1f);
}

TEST(CodingRules, EqualRecordsHashAlikeAndFloatingMembersCompareNumerically) {
    TranscriptWord a{"a", 0.0, 1.5};
    // Zero and minus zero compare equal but differ in their bits, so a hash over raw bytes would
    // break the rule that equal records hash alike.
    TranscriptWord b{"a", -0.0, 1.5};
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<TranscriptWord>{}(a), std::hash<TranscriptWord>{}(b));
    TranscriptWord withNan{"a", std::nan(""), {}};
    // NaN equals nothing, so a record holding one is not even equal to itself and cannot be found
    // by equality in a hashed container.
    EXPECT_NE(withNan, withNan);
    // An absent time and a time of 0.0 are different values.
    EXPECT_NE((TranscriptWord{"a", {}, {}}), (TranscriptWord{"a", 0.0, {}}));
}

}  // namespace
}  // namespace tarvello::engine

namespace tarvello::engine {
namespace {

TEST(CodingRules, TextThatIsNotJsonFailsAtTheRoot) {
    // Each is refused as the coder's own error, never as a library exception: numbers
    // beyond the double range fail inside the JSON parser, but not as a syntax error.
    const char* texts[] = {
        "{\"wav_path\":",
        "{\"wav_path\":\"a\xff\",\"factor\":1}",
        R"({"wav_path":"a","factor":1e400})",
        R"({"wav_path":"a","factor":-1e400})",
        R"([1e400])",
    };
    // The second text holds the byte 0xFF, which cannot occur in UTF-8, and 1e400 is past the
    // largest double, about 1.8e308. All of them are expected to give the same kind and an empty
    // path, even where a key could be named.
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        testing::expectCodingError([&] { (void)fromJsonText<StretchWavRequest>(text); },
                                   WireCodingError::Kind::badValue, "");
    }
    // Well-formed text for the same record reads, so the failures above come from the texts and
    // not from the record type.
    EXPECT_EQ(fromJsonText<StretchWavRequest>(R"({"wav_path":"a","factor":1.5})").factor, 1.5);
}

// These are checked while compiling: a list or string-keyed map of codable values is itself
// codable.
static_assert(WireCodable<std::vector<ReviewTimelineWord>>);
static_assert(WireCodable<std::map<std::string, AnyCodable>>);
// Giving LogitsBuffer a JSON coding would stop the build here.
static_assert(!WireCodable<LogitsBuffer>);

}  // namespace
}  // namespace tarvello::engine
