/*
 * Pins down how an engine result becomes an AnalyzeResponse, how that is written back, and how
 * phoneme rows are drawn from it. Most reading tests start from the same small object and add or
 * replace members, so a failure points at the member changed. The row tests cover three sources:
 * engine scores counted in frames, a review timeline in milliseconds and a saved take. Between
 * them they separate input that is skipped, input that takes a default and input that throws.
 */
#include <gtest/gtest.h>

#include "data/prosody/records/json_reading.hpp"
#include "engine/records/analyze_response.hpp"

namespace tarvello::app {
namespace {

using nlohmann::json;

// The base object for the reading tests, with just the three texts. An empty text is accepted for
// the IPA keys, while null in their place is an error, as the wrong-kind cases below show.
json minimal() {
    return json{{"transcript", "a b"}, {"actual_ipa", ""}, {"expected_ipa", ""}};
}

TEST(AnalyzeResponseRead, MinimalObjectTakesEveryDefault) {
    const AnalyzeResponse r = AnalyzeResponse::fromEngineJson(minimal());
    EXPECT_EQ(r.transcript, (Transcript{"a b", "", "", {}, {}}));
    EXPECT_TRUE(r.accentMarkers.isEmpty());
    EXPECT_TRUE(r.grammarErrors.isEmpty());
    EXPECT_EQ(r.stableWordCount, 0);
    // One check for many optionals: a failure says that something was set, not which member.
    EXPECT_FALSE(r.gopScores || r.utteranceGop || r.phonemeDebug || r.recordingQuality ||
                 r.preprocessingVersion || r.phonemeFrameRateHz || r.rmsContour || r.rmsHopMs ||
                 r.rmsWindowMs || r.f0Contour || r.f0HopMs || r.reviewTimeline || r.heard || r.analysisTrace);
    EXPECT_TRUE(r.debugJson.isEmpty());
}

TEST(AnalyzeResponseRead, TranscriptTextChoice) {
    // The null row shows that a preferred but null recognized text falls back to transcript, and
    // the last row that a present one is ignored when not preferred.
    struct Case {
        json recognized;
        bool prefer;
        QString expected;
    };
    const Case cases[] = {
        {json("heard it"), true, "heard it"},
        {json(nullptr), true, "a b"},
        {json("heard it"), false, "a b"},
    };
    for (const Case& c : cases) {
        json object = minimal();
        object["recognized_transcript"] = c.recognized;
        EXPECT_EQ(AnalyzeResponse::fromEngineJson(object, c.prefer).transcript.text, c.expected)
            << c.recognized.dump() << " prefer=" << c.prefer;
    }
}

TEST(AnalyzeResponseRead, NumbersOfEitherKindAndTruncation) {
    json object = minimal();
    object["rms_hop_ms"] = 10.0;
    // A negative value tells truncation from rounding down: -12.9 becomes -12, where floor would
    // give -13.
    object["rms_window_ms"] = -12.9;
    object["stable_word_count"] = 3.7;
    // Whole numbers and fractions may be mixed in one list, and the 1 is read as 1.0.
    object["rms_contour"] = json::array({1, 0.5});
    object["phoneme_frame_rate_hz"] = 50;
    const AnalyzeResponse r = AnalyzeResponse::fromEngineJson(object);
    EXPECT_EQ(r.rmsHopMs, 10);
    EXPECT_EQ(r.rmsWindowMs, -12);
    EXPECT_EQ(r.stableWordCount, 3);
    EXPECT_EQ(r.rmsContour, (QList<double>{1.0, 0.5}));
    EXPECT_EQ(r.phonemeFrameRateHz, 50.0);
}

TEST(AnalyzeResponseRead, MembersAreReadInOrder) {
    json object = minimal();
    // A braced list of plain strings becomes a JSON array here. Lists of objects are spelled with
    // json::array, since nested braces whose parts each start with a string would turn into an
    // object.
    object["expected_word_ipas"] = {"a", "b"};
    // The index is given as 1.0 on purpose: a float is accepted where an integer is meant.
    object["accent_markers"] = json::array({json{{"word_index", 1.0},
                                                 {"word", "b"},
                                                 {"actual_ipa", "p"},
                                                 {"expected_ipa", "b"},
                                                 {"edit_distance", 1}}});
    object["grammar_errors"] = json::array({json{
        {"span", "x"}, {"original", "o"}, {"corrected", "c"}, {"severity", "med"}, {"explanation", "e"}}});
    object["gop_scores"] = json::array({json{{"word_index", 0}}});
    object["model_bundle"] = json{{"brand", "x"}};
    const AnalyzeResponse r = AnalyzeResponse::fromEngineJson(object);
    EXPECT_EQ(r.transcript.expectedWordIpas, (QStringList{"a", "b"}));
    ASSERT_EQ(r.accentMarkers.size(), 1);
    EXPECT_EQ(r.accentMarkers[0].wordIndex, 1);
    EXPECT_EQ(r.accentMarkers[0].actualIpa, "p");
    EXPECT_EQ(r.grammarErrors, (QList<GrammarError>{{"x", "o", "c", "med", "e"}}));
    // The scores are held as untyped JSON, so the whole value is compared and an entry without
    // phonemes passes.
    EXPECT_EQ(r.gopScores, object["gop_scores"]);
}

TEST(AnalyzeResponseRead, WrongKindsFailWithATypeError) {
    // Each row spoils one key of an otherwise good object. The less obvious ones are a marker that
    // lacks its IPA texts, a number given as the text "10", and true, which does not count as a
    // number.
    const std::pair<const char*, json> cases[] = {
        {"transcript", json(nullptr)},
        {"transcript", json(3)},
        {"actual_ipa", json(nullptr)},
        {"expected_word_ipas", json::array({"a", 1})},
        {"accent_markers", json("none")},
        {"accent_markers", json::array({1})},
        {"accent_markers", json::array({json{{"word_index", 0}, {"word", "a"}}})},
        {"grammar_errors", json::array({json{{"span", 1}}})},
        {"rms_hop_ms", json("10")},
        {"rms_contour", json::array({1, "x"})},
        {"preprocessing_version", json(2)},
        {"stable_word_count", json(true)},
    };
    for (const auto& [key, value] : cases) {
        json object = minimal();
        object[key] = value;
        EXPECT_THROW(AnalyzeResponse::fromEngineJson(object), JsonTypeError) << key << " = " << value.dump();
    }
}

TEST(AnalyzeResponseRead, AGivenAwayObjectReadsTheSame) {
    json object = minimal();
    object["gop_scores"] = json::array({json{{"word_index", 0}, {"phonemes", json::array()}}});
    object["review_timeline"] = json{{"source", "engine_forced_alignment"}};
    object["rms_hop_ms"] = 20;
    const AnalyzeResponse copied = AnalyzeResponse::fromEngineJson(object);
    // json(object) makes a temporary copy, which selects the overload that may move, while the
    // line above used the copying one.
    EXPECT_EQ(AnalyzeResponse::fromEngineJson(json(object)), copied);

    // A type error is found before anything is moved out of the caller's object.
    json broken = object;
    broken["rms_contour"] = "x";
    EXPECT_THROW(AnalyzeResponse::fromEngineJson(std::move(broken)), JsonTypeError);
    // Reading broken after std::move is deliberate. The move is just a cast, and had the scores
    // been taken before the error was found, this member would no longer match.
    EXPECT_EQ(broken["gop_scores"], object["gop_scores"]);
}

// The output is not the engine's input shape: the transcript texts come in flat and go out nested
// under one key. Unset optionals such as gop_scores leave no key, but empty marker and error lists
// are still written.
TEST(AnalyzeResponseWrite, NestedTranscriptAndOnlyPresentOptionals) {
    AnalyzeResponse r = AnalyzeResponse::fromEngineJson(minimal());
    r.rmsHopMs = 10;
    r.heard = json{{"words", json::array()}};
    const nlohmann::ordered_json out = r.toJson();
    // Collected in iteration order, which for ordered_json is the written order, so the comparison
    // checks order as well as presence.
    std::vector<std::string> keys;
    for (const auto& [key, value] : out.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"transcript", "accent_markers", "grammar_errors",
                                              "stable_word_count", "rms_hop_ms", "heard"}));
    EXPECT_EQ(
        out["transcript"].dump(),
        R"({"text":"a b","actual_ipa":"","expected_ipa":"","expected_word_ipas":[],"actual_word_ipas":[]})");
}

TEST(PhonemeAlignments, FromEngineScoresAtTheFrameRate) {
    // Two usable phonemes followed by entries that must yield no row. The first phoneme starts
    // later than the second, which shows that rows keep the input order and are not sorted by
    // time.
    const json gop = json::array({
        json{{"word_index", 0},
             {"phonemes",
              json::array({json{{"ipa", "h"}, {"frame_start", 3}, {"frame_end", 7}, {"score_0_100", 81.6}},
                           json{{"ipa", "e"},
                                {"frame_start", 1},
                                {"frame_end", 2},
                                {"scoreable", false},
                                {"reason", "noisy"},
                                {"label", "needs_review"}},
                           json("skipped")})}},
        json{{"phonemes", json::array({json{{"ipa", "x"}}})}},                      // no index
        json{{"word_index", -1}, {"phonemes", json::array({json{{"ipa", "x"}}})}},  // negative
        json{{"word_index", 2}},                                                    // no phonemes
    });
    AnalyzeResponse r = AnalyzeResponse::fromEngineJson(minimal());
    r.gopScores = gop;

    r.phonemeFrameRateHz = 50;
    QList<PhonemeAlignment> rows = phonemeAlignmentsFromAnalyze(r);
    ASSERT_EQ(rows.size(), 2);
    // At 50 frames a second a frame lasts 20 ms, so frames 3 to 7 become 60 to 140 ms. The score
    // 81.6 is cut to 81.
    EXPECT_EQ(rows[0], (PhonemeAlignment{0, "h", 60, 140, 81, true, std::nullopt, std::nullopt}));
    EXPECT_EQ(rows[1], (PhonemeAlignment{0, "e", 20, 40, std::nullopt, false, "noisy", "needs_review"}));

    r.phonemeFrameRateHz = 16;  // frame 1 is 62.5 ms
    // Times round to the nearest, with 62.5 going up to 63, unlike scores, which are cut.
    EXPECT_EQ(phonemeAlignmentsFromAnalyze(r)[1].startMs, 63);

    // Without a usable rate (missing, zero or NaN) the rows stay with their scores, and just the
    // times fall to 0. The zero and NaN cases guard the division.
    for (const std::optional<double> rate :
         {std::optional<double>{}, std::optional<double>{0.0}, std::optional<double>{std::nan("")}}) {
        r.phonemeFrameRateHz = rate;
        rows = phonemeAlignmentsFromAnalyze(r);
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows[0].startMs, 0);
        EXPECT_EQ(rows[0].endMs, 0);
        EXPECT_EQ(rows[0].score, 81);
    }

    // Scores that are not a list give no rows, but a listed phoneme whose ipa is a number throws.
    r.gopScores = json{{"not", "a list"}};
    EXPECT_TRUE(phonemeAlignmentsFromAnalyze(r).isEmpty());
    r.gopScores = json::array({json{{"word_index", 0}, {"phonemes", json::array({json{{"ipa", 5}}})}}});
    EXPECT_THROW(phonemeAlignmentsFromAnalyze(r), JsonTypeError);
}

TEST(PhonemeAlignments, FromTimelineAndSavedTake) {
    ReviewTimeline timeline{
        "engine_forced_alignment", 900, 0, {}, {{2, "cat", "k", 10, 50, 70, false, "edge", "x"}}};
    // The row has no place for the word's text, so "cat" is dropped and the other values carry
    // over in order.
    EXPECT_EQ(phonemeAlignmentsFromReviewTimeline(timeline),
              (QList<PhonemeAlignment>{{2, "k", 10, 50, 70, false, "edge", "x"}}));
    EXPECT_TRUE(phonemeAlignmentsFromReviewTimeline(std::nullopt).isEmpty());

    // Missing times become 0, a missing score stays unset, and scoreable defaults to true.
    const json saved{{"phoneme_alignments", json::array({json{{"word_index", 0}, {"ipa", "a"}}})}};
    EXPECT_EQ(phonemeAlignmentsFromPersistedJson(saved),
              (QList<PhonemeAlignment>{{0, "a", 0, 0, std::nullopt, true, std::nullopt, std::nullopt}}));
    // A saved value that isn't an object counts as having no alignments and doesn't throw.
    EXPECT_TRUE(phonemeAlignmentsFromPersistedJson(json::array()).isEmpty());
}

}  // namespace
}  // namespace tarvello::app
