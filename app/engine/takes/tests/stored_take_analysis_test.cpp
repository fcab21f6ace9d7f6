/*
 * Tests the stored analysis from both ends: the payload built from a take's analysis fields, and
 * the word rows read back from that payload. fullResult supplies a take with all optional parts,
 * and its scores and times differ by source so that an assertion shows which source was used. The
 * other tests cover a sparse take, where absent parts must leave no key, and the label given to a
 * recording's quality.
 */
#include <gtest/gtest.h>

#include "engine/takes/stored_take_analysis.hpp"
#include "engine/takes/word_occurrence_builder.hpp"

namespace tarvello::app {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using nlohmann::ordered_json;

// Returns the keys in stored order, which ordered_json keeps as insertion order, so comparing with
// a vector checks order as well as presence.
std::vector<std::string> keysOf(const ordered_json& object) {
    std::vector<std::string> out;
    for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
    return out;
}

// The score is fixed at 80, apart from the timeline word's 64 and the overall 72, so a score read
// from the wrong place shows up.
PhonemeAlignment phone(int word, const char* ipa, int start, int end) {
    PhonemeAlignment a;
    a.wordIndex = word;
    a.ipa = QString::fromUtf8(ipa);
    a.startMs = start;
    a.endMs = end;
    a.score = 80;
    return a;
}

// Every field present, so every optional key is written.
TakeAnalysisFields fullResult() {
    TakeAnalysisFields r;
    r.liveAnalysisMetrics = ordered_json{{"chunks", 3}};
    r.words = {"hello", "world"};
    // The heard IPA comes before the expected one here, while the written marker names
    // expected_ipa first. The distance of 2 fits the pair: ɔ becomes ɜ and ː is added.
    r.accentMarkers = {{1, "world", "wɔld", "wɜːld", 2}};
    r.stableWordCount = 2;
    // The second word has an empty expected IPA and, as the next list is one shorter, no actual
    // IPA. Both cases must leave the key out of its word object.
    r.expectedWordIpas = {"həloʊ", ""};
    r.actualWordIpas = {"hɛloʊ"};
    StressMarker m;
    m.wordIndex = 0;
    m.word = "hello";
    r.stressMarkers = {m};
    r.totalDurationMs = 1500;
    r.overallScore = 72;
    r.phonemeAlignments = {phone(0, "h", 100, 180), phone(1, "w", 700, 760)};
    StoredTimeline t;
    t.source = "engine";
    t.durationMs = 1500;
    t.words = {
        {0, "hello", 100, 600, "həloʊ", QStringLiteral("hɛloʊ"), 64, true, std::nullopt, std::nullopt}};
    // The same phoneme starts at 120 here and at 100 in phonemeAlignments, which lets the
    // read-back test tell the two sources apart.
    t.phonemes = {{"hello", phone(0, "h", 120, 200)}};
    r.reviewTimeline = t;
    r.analysisTraces = {ordered_json{{"chunk", 0}}};
    r.rmsContour = {0.1, 0.2};
    r.rmsHopMs = 10;
    r.f0Contour = {120, 130};
    r.f0HopMs = 10;
    r.hesitationRatio = 0.25;
    r.recordingQuality = ordered_json{{"quality", "good"}};
    r.heard = ordered_json{{"ipa", "hɛloʊ"}};
    return r;
}

TEST(StoredTakeAnalysis, KeysAreWrittenInTheirFixedOrder) {
    TranscriptPayloadOptions o;
    o.audioDuration = 1600ms;
    o.engineDebug = ordered_json{{"model", "x"}};
    o.refined = true;
    // The surrounding spaces are deliberate input: the stamp must be stored trimmed.
    o.targetNotationStamp = " en-us|learner-notation.v2 ";
    o.toneAnalysis = ordered_json{{"version", 1}};
    o.intonationIntent = "question";
    const ordered_json p =
        buildTranscriptPayload(1700ms, " Hello world ", "en-US", "Hello world", fullResult(), o);
    EXPECT_EQ(keysOf(p), (std::vector<std::string>{"words",
                                                   "target_notation_stamp",
                                                   "overall_score",
                                                   "stable_word_count",
                                                   "expected_text",
                                                   "original_expected_text",
                                                   "live_analysis",
                                                   "elapsed_ms",
                                                   "audio_duration_ms",
                                                   "alignment_duration_ms",
                                                   "phoneme_alignments",
                                                   "review_timeline",
                                                   "heard",
                                                   "analysis_traces",
                                                   "stress_markers",
                                                   "rms_contour",
                                                   "rms_hop_ms",
                                                   "f0_contour",
                                                   "f0_hop_ms",
                                                   "hesitation_ratio",
                                                   "prosody",
                                                   "tone_analysis",
                                                   "refined",
                                                   "engine_debug"}));
    EXPECT_EQ(p["target_notation_stamp"], "en-us|learner-notation.v2");
    EXPECT_EQ(p["expected_text"], "Hello world");
    EXPECT_EQ(p["original_expected_text"], "Hello world");
    // The elapsed time is the first argument, 1700, and not the audio duration of 1600 set in the
    // options.
    EXPECT_EQ(p["elapsed_ms"], 1700);
    EXPECT_EQ(p["prosody"]["declared_intent"], "question");
    EXPECT_EQ(keysOf(p["review_timeline"]),
              (std::vector<std::string>{"source", "duration_ms", "audio_offset_ms", "words", "phonemes"}));
    // The timeline word's two absent trailing values add no keys.
    EXPECT_EQ(keysOf(p["review_timeline"]["words"][0]),
              (std::vector<std::string>{"word_index", "word", "start_ms", "end_ms", "expected_ipa",
                                        "actual_ipa", "score_0_100", "scoreable"}));
    EXPECT_EQ(
        keysOf(p["phoneme_alignments"][0]),
        (std::vector<std::string>{"word_index", "ipa", "start_ms", "end_ms", "score_0_100", "scoreable"}));

    // The word objects: IPA keys only when present, the marker arrays always.
    EXPECT_EQ(keysOf(p["words"][0]), (std::vector<std::string>{"text", "expected_ipa", "actual_ipa",
                                                               "accent_markers", "stress_markers"}));
    EXPECT_EQ(keysOf(p["words"][1]), (std::vector<std::string>{"text", "accent_markers", "stress_markers"}));
    // ordered_json compares objects with their key order, so the parsed text must list the keys
    // exactly as the builder writes them.
    EXPECT_EQ(
        p["words"][1]["accent_markers"],
        ordered_json::parse(
            R"([{"expected_ipa":"wɜːld","actual_ipa":"wɔld","edit_distance":2,"word_index":1,"word":"world"}])"));
    EXPECT_EQ(p["words"][0]["stress_markers"].size(), 1u);
    // The fixture sets only the marker's index and word, yet the other keys are written too:
    // within a marker, unset fields do not drop their keys.
    EXPECT_EQ(keysOf(p["words"][0]["stress_markers"][0]),
              (std::vector<std::string>{"word_index", "word", "expected_ipa", "expected_phoneme_index",
                                        "actual_phoneme_index", "expected_stress_ortho_index",
                                        "actual_stress_ortho_index"}));
}

// Blank text counts as absent: neither the expected text of two spaces nor the blank stamp leaves
// a key. The overall score is the exception among missing values, since its key stays and holds
// null.
TEST(StoredTakeAnalysis, AFreeSpeechTakeWritesOnlyWhatItHas) {
    TakeAnalysisFields r;
    r.words = {"hi"};
    TranscriptPayloadOptions o;
    o.engineDebug = ordered_json::object();  // empty: left out
    o.targetNotationStamp = "  ";
    const ordered_json p = buildTranscriptPayload(900ms, "  ", "en-US", std::nullopt, r, o);
    EXPECT_EQ(keysOf(p), (std::vector<std::string>{"words", "overall_score", "stable_word_count",
                                                   "elapsed_ms", "prosody"}));
    EXPECT_TRUE(p["overall_score"].is_null());
    // Prosody is written even without contours, and then carries the reason it could not be
    // computed. Only includeProsody = false removes the key.
    EXPECT_EQ(p["prosody"]["unavailable_reason"], "no_contour");

    o.includeProsody = false;
    EXPECT_FALSE(
        buildTranscriptPayload(900ms, std::nullopt, "en-US", std::nullopt, r, o).contains("prosody"));
    // buildTranscriptJson returns text, so it is parsed before the check. With its trailing
    // arguments left at their defaults it includes prosody and writes no refined key.
    const json stored = json::parse(buildTranscriptJson(std::nullopt, 900ms, std::nullopt, std::nullopt,
                                                        "en-US", std::nullopt, r, std::nullopt));
    EXPECT_TRUE(stored.contains("prosody"));
    EXPECT_FALSE(stored.contains("refined"));
}

TEST(StoredTakeAnalysis, ATooQuietTakeIsFairNotPoor) {
    // Only a poor recording whose reason is a quiet one is raised to fair, and both words match in
    // any case. Other labels come back as written, so "Poor" with clipping keeps its capital. A
    // quality that is not a string, or JSON that is not an object, gives no label.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {R"({"quality":"POOR","reason":"Too_Quiet"})", "fair"},
        {R"({"quality":"poor","reason":"low_level"})", "fair"},
        {R"({"quality":"Poor","reason":"clipping"})", "Poor"},
        {R"({"quality":"poor"})", "poor"},
        {R"({"quality":"good"})", "good"},
        {R"({"quality":3})", std::nullopt},
        {R"("poor")", std::nullopt},
    };
    for (const auto& [text, label] : cases)
        EXPECT_EQ(recordingQualityLabel(json::parse(text)), label) << text;
}

// The word rows read back what the stored analysis writes.
TEST(StoredTakeAnalysis, WordRowsReadTheStoredAnalysisBack) {
    Capture c;
    c.id = 1;
    c.l2Code = "en-US";
    c.startedAt = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    // The final argument is the notation stamp, which the last assertion finds again on the second
    // row.
    c.transcriptJson =
        buildTranscriptJson(std::nullopt, 1700ms, std::nullopt, std::nullopt, "en-US", std::nullopt,
                            fullResult(), std::nullopt, std::nullopt, false, "stamp");
    const auto rows = buildWordOccurrencesForCapture(c);
    // Asserted rather than expected, because the lines below index both rows. The second word gets
    // a row although it has no stored IPA of its own.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].expectedIpa, "həloʊ");
    EXPECT_EQ(rows[0].actualIpa, std::optional<std::string>("hɛloʊ"));
    // 64 wins over the alignment's 80 and the overall 72.
    EXPECT_EQ(rows[0].score, 64);     // the timeline's engine score
    EXPECT_EQ(rows[0].startMs, 120);  // timeline phonemes come before the stored alignments
    // Each flag comes from the markers stored with its word: the first word has the stress marker,
    // the second the accent marker.
    EXPECT_TRUE(rows[0].hasStressError);
    EXPECT_TRUE(rows[1].hasAccentError);
    EXPECT_EQ(rows[1].targetNotationStamp, std::optional<std::string>("stamp"));
}

}  // namespace
}  // namespace tarvello::app
