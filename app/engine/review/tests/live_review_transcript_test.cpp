/*
 * Checks how a live take's stitched result becomes a transcript, and how a live payload's analysis
 * is carried into the final payload with a comparison of the two. Both go through a payload reader
 * passed in from outside, which RecordingReader replaces, so its call count shows when reading was
 * skipped. Builders remember their last answer, so a test that counts calls depends on the order
 * of its steps.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/review/live_review_transcript.hpp"

namespace tarvello::app {
namespace {

using nlohmann::ordered_json;

// Stands in for the take history's payload reader: records what it was given and draws the
// payload's words with fixed scores, so the comparison has something to compare.
struct RecordingReader {
    int calls = 0;
    std::vector<ordered_json> payloads;
    std::vector<std::optional<int>> durations;

    // The returned function points back at this recorder, which therefore has to outlive any
    // builder holding it; the tests declare it first.
    DetailPayloadReader reader() {
        return [this](const ordered_json& payload, std::optional<int> durationMs, const QString&,
                      FeedbackTolerance) {
            ++calls;
            payloads.push_back(payload);
            durations.push_back(durationMs);
            DetailTranscript t;
            for (const auto& w : payload.value("words", ordered_json::array())) {
                t.words.append(QString::fromStdString(w.value("text", std::string())));
                // A missing or non-numeric score is stored as empty, not skipped, so scores and
                // words keep the same positions.
                t.wordScores.push_back(w.contains("score") && w["score"].is_number()
                                           ? std::optional(w["score"].get<int>())
                                           : std::nullopt);
            }
            return t;
        };
    }
};

// Makes a new object on each call, which matters because the builder's memory goes by the object
// and not by its contents.
std::shared_ptr<const TakeAnalysisFields> stitched(std::vector<std::string> words, std::int64_t durationMs) {
    auto r = std::make_shared<TakeAnalysisFields>();
    r->words = std::move(words);
    r->totalDurationMs = durationMs;
    return r;
}

// The blanks at both ends are deliberate: the scripts expected in the payload have none, so
// trimming is tested too.
const QString kTenWords = QStringLiteral("  one two three four five six seven eight nine ten ");

TEST(LiveReviewTranscript, RemembersTheLastAnswerForTheSameResultObject) {
    RecordingReader rec;
    LiveReviewTranscriptBuilder builder(rec.reader());
    const auto result = stitched({"one", "two"}, 1500);

    const auto first = builder.liveReviewTranscript(result, "en", FeedbackTolerance::balanced, 2, kTenWords);
    const auto again = builder.liveReviewTranscript(result, "en", FeedbackTolerance::balanced, 2, kTenWords);
    EXPECT_EQ(rec.calls, 1);
    EXPECT_EQ(first.words, again.words);
    EXPECT_EQ(first.wordScores, again.wordScores);
    EXPECT_EQ(first.words, (QStringList{"one", "two"}));

    // An equal result built apart is another object; any other key part changes the answer too.
    builder.liveReviewTranscript(stitched({"one", "two"}, 1500), "en", FeedbackTolerance::balanced, 2,
                                 kTenWords);
    EXPECT_EQ(rec.calls, 2);
    // Only the last answer is kept: the call before replaced it, so returning to the first result
    // reads again. Tolerance, cursor and language then change one at a time, which takes the count
    // from 3 to 6.
    builder.liveReviewTranscript(result, "en", FeedbackTolerance::balanced, 2, kTenWords);
    EXPECT_EQ(rec.calls, 3);
    builder.liveReviewTranscript(result, "en", FeedbackTolerance::strict, 2, kTenWords);
    builder.liveReviewTranscript(result, "en", FeedbackTolerance::strict, 3, kTenWords);
    builder.liveReviewTranscript(result, "fr", FeedbackTolerance::strict, 3, kTenWords);
    EXPECT_EQ(rec.calls, 6);
    EXPECT_EQ(rec.durations.front(), 1500);
}

TEST(LiveReviewTranscript, ScoresAgainstTheScriptUpToTheCursor) {
    const struct {
        std::optional<int> cursor;
        std::string scored;
    } cases[] = {
        {3, "one two three"},
        {12, "one two three four five six seven eight nine ten"},
        {10, "one two three four five six seven eight nine ten"},
        {0, "one two three four five six seven eight nine ten"},
        {std::nullopt, "one two three four five six seven eight nine ten"},
    };
    for (const auto& c : cases) {
        // A fresh recorder and builder per case, so a remembered answer cannot stand in for a
        // read.
        RecordingReader rec;
        LiveReviewTranscriptBuilder builder(rec.reader());
        builder.liveReviewTranscript(stitched({"one"}, 900), "en", FeedbackTolerance::balanced, c.cursor,
                                     kTenWords);
        ASSERT_EQ(rec.calls, 1);
        const auto& payload = rec.payloads.front();
        EXPECT_EQ(payload["expected_text"], c.scored) << c.cursor.value_or(-1);
        // Stays the whole script whatever the cursor is, so the part left out of scoring is not
        // lost.
        EXPECT_EQ(payload["original_expected_text"], "one two three four five six seven eight nine ten");
        EXPECT_EQ(payload["elapsed_ms"], 900);
        EXPECT_FALSE(payload.contains("prosody"));
    }
    EXPECT_EQ(liveScoredScript(QStringLiteral("   "), 2), QStringLiteral("   "));
    EXPECT_EQ(liveScoredScript(std::nullopt, 2), std::nullopt);
}

TEST(LiveReviewTranscript, AnEmptyResultIsTheEmptyTranscriptWithoutReading) {
    RecordingReader rec;
    LiveReviewTranscriptBuilder builder(rec.reader());
    EXPECT_TRUE(
        builder.liveReviewTranscript(stitched({}, 4000), "en", FeedbackTolerance::balanced).words.isEmpty());
    // A null result is a legal input and is treated like one without words.
    EXPECT_TRUE(builder.liveReviewTranscript(nullptr, "en", FeedbackTolerance::balanced).words.isEmpty());
    EXPECT_EQ(rec.calls, 0);

    // A result with words but no duration yet passes no take duration on.
    builder.liveReviewTranscript(stitched({"hi"}, 0), "en", FeedbackTolerance::balanced);
    ASSERT_EQ(rec.durations.size(), 1u);
    EXPECT_EQ(rec.durations.front(), std::nullopt);
}

// The run of spaces before "refined" would not survive parsing and writing out again, so comparing
// with this text shows whether it was passed through untouched.
const std::string kFinal =
    R"({"words": [{"text":"the","score":70},{"text":"cat","score":100}],   "refined":true})";

TEST(AttachLiveFinalMetrics, LeavesTheFinalTextAloneWithoutALiveAnalysis) {
    RecordingReader rec;
    // The live side fails in different ways here: no live_analysis, one that is a list and not an
    // object, text that is not JSON, and a list at the top level.
    for (const std::string live :
         {R"({"expected_text":"the cat"})", R"({"live_analysis":[1]})", "not json", "[1,2]", ""}) {
        EXPECT_EQ(attachLiveFinalMetrics(live, kFinal, "en", rec.reader()), kFinal) << live;
    }
    // Here the live side is usable and the final text is the broken one; it comes back as it was.
    EXPECT_EQ(attachLiveFinalMetrics(R"({"live_analysis":{}})", "{broken", "en", rec.reader()), "{broken");
    EXPECT_EQ(rec.calls, 0);
}

TEST(AttachLiveFinalMetrics, CopiesTheLiveAnalysisAndComparesScriptedTakes) {
    RecordingReader rec;
    // A script of blanks counts as no script: the analysis is still copied, but nothing is
    // compared and the reader is not called.
    const std::string blankScript = R"({"live_analysis":{"chunks":4},"expected_text":"  "})";
    const auto copied = ordered_json::parse(attachLiveFinalMetrics(blankScript, kFinal, "en", rec.reader()));
    EXPECT_EQ(copied["live_analysis"], ordered_json({{"chunks", 4}}));
    EXPECT_FALSE(copied.contains("live_final_comparison"));
    EXPECT_EQ(rec.calls, 0);

    const std::string scripted = R"({"live_analysis":{"chunks":4},"expected_text":"The cat",)"
                                 R"("words":[{"text":"The","score":69},{"text":"cat","score":120}]})";
    const auto out = ordered_json::parse(attachLiveFinalMetrics(scripted, kFinal, "en", rec.reader()));
    // One read for the live payload and one for the final.
    EXPECT_EQ(rec.calls, 2);
    EXPECT_TRUE(out["refined"].get<bool>());
    const auto& c = out["live_final_comparison"];
    // "The" and "the" count as a match, so case is ignored.
    EXPECT_EQ(c["matched_positions"], 2);
    // The first word goes from 69 to 70 and changes band, leaving red; the second goes from 120 to
    // 100 and stays in its band.
    EXPECT_EQ(c["band_changes"], 1);
    EXPECT_EQ(c["live_red_final_not_red"], 1);
    // Sizes are added without sign: 1 for the first word and 20 for the second. With signs the sum
    // would be -19.
    EXPECT_EQ(c["absolute_score_delta_sum"], 21);
    EXPECT_EQ(c["score_up"], 1);
    EXPECT_EQ(c["score_down"], 1);
    ASSERT_TRUE(c["comparison_ms"].is_number_float());
    EXPECT_GE(c["comparison_ms"].get<double>(), 0.0);
}

TEST(AttachLiveFinalMetrics, AReaderThatFailsLeavesTheFinalTextUnchanged) {
    const DetailPayloadReader throwing = [](const ordered_json&, std::optional<int>, const QString&,
                                            FeedbackTolerance) -> DetailTranscript {
        throw std::runtime_error("unreadable");
    };
    // The script is not blank, so the reader is reached and throws. The exception does not escape,
    // and the live analysis is not copied either: the result is the final text alone.
    EXPECT_EQ(attachLiveFinalMetrics(R"({"live_analysis":{},"expected_text":"a b"})", kFinal, "en", throwing),
              kFinal);
}

}  // namespace
}  // namespace tarvello::app
