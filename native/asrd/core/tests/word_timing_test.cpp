/*
 * Tests the path from recogniser tokens to timed words: normalisation, alignment with its moving
 * cursor, and wordOutputs, which feeds whole results into that alignment. The expected lists also
 * fix that a word without a match is still returned, just without times.
 */
#include "core/word_timing.hpp"

#include <gtest/gtest.h>

namespace tarvello::asrd {
namespace {

WordOut timed(const char* w, double s, double e) {
    return {w, s, e};
}
WordOut untimed(const char* w) {
    return {w, std::nullopt, std::nullopt};
}

TEST(WordTiming, Normalization) {
    // The apostrophe is dropped and not treated as a break, which lets "Don't" match the tokens "
    // Don" and "'t".
    EXPECT_EQ(normalizeWordForTiming("Don't!"), "dont");
    EXPECT_EQ(normalizeWordForTiming("\u266A"), "");
    EXPECT_EQ(normalizeWordForTiming(" Ärger,42"), "ärger42");
    EXPECT_EQ(normalizeWordForTiming("日本語。"), "日本語");
}

TEST(WordTiming, AlignmentTable) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::vector<WordOut> timings;
        std::vector<WordOut> expected;
    };
    // Nine tokens with the target at index 8. A look-ahead of 8 from cursor 0 tries indices 0 to
    // 7, so the target is just out of reach, and "x" can still take token 0.
    std::vector<WordOut> far(9, timed(" x", 0, 1));
    far[8] = timed(" target", 5, 6);
    // Expected words keep the transcript's spelling, while the times come from the tokens: "go."
    // ends at 1.2, not 1.3, because the match is complete before the "." token is read.
    const Case cases[] = {
        {"apostrophe split over two tokens, next word from the third token",
         {"Don't", "go."},
         {timed(" Don", 0.5, 0.7), timed("'t", 0.7, 0.9), timed(" go", 1.0, 1.2), timed(".", 1.2, 1.3)},
         {timed("Don't", 0.5, 0.9), timed("go.", 1.0, 1.2)}},
        {"start not before end: no times, cursor moves past",
         {"a", "b"},
         {timed(" a", 1.0, 1.0), timed(" b", 2.0, 3.0)},
         {untimed("a"), timed("b", 2.0, 3.0)}},
        {"punctuation-only word keeps the cursor",
         {"hi", "—", "you"},
         {timed(" hi", 0, 1), timed(" you", 1, 2)},
         {timed("hi", 0, 1), untimed("—"), timed("you", 1, 2)}},
        {"match beyond the look-ahead gets nothing, cursor stays",
         {"target", "x"},
         far,
         {untimed("target"), timed("x", 0, 1)}},
        {"skipped tokens are passed for good",
         {"uh", "well"},
         {timed(" um", 0, 1), timed(" uh", 1, 2), timed(" well", 2, 3)},
         {timed("uh", 1, 2), timed("well", 2, 3)}},
        {"empty tokens are passed over inside a match",
         {"hello"},
         {timed(" hel", 0, 1), timed(" ", 1, 1.5), timed("lo", 1.5, 2)},
         {timed("hello", 0, 2)}},
        {"no timings", {"a", "b"}, {}, {untimed("a"), untimed("b")}},
        {"no words", {}, {timed(" a", 0, 1)}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(alignWordTimings(c.words, c.timings, kWordTimingLookahead), c.expected) << c.name;
    }
    // A look-ahead below 1 counts as 1.
    EXPECT_EQ(alignWordTimings({"b"}, {timed(" a", 0, 1), timed(" b", 1, 2)}, 0), std::vector{untimed("b")});
}

TEST(WordTiming, WordOutputsUseTheCleanedTextsWords) {
    // The token for "there" sits in the second result although its text is in the first, and one
    // segment has no tokens. Alignment has to work across result boundaries.
    const std::vector<RecognitionResult> results = {
        {" Hello there", {{{timed(" Hello", 0, 0.5)}}, {{}}}},
        {"friend ♪", {{{timed(" there", 0.5, 0.8), timed(" friend", 0.9, 1.2)}}}},
    };
    EXPECT_EQ(joinedTranscript(results), "Hello there friend ♪");
    // The text passed in has lost its "♪", as after clean-up; the words follow this text and not
    // the results' own.
    EXPECT_EQ(wordOutputs("Hello there friend", results),
              (std::vector{timed("Hello", 0, 0.5), timed("there", 0.5, 0.8), timed("friend", 0.9, 1.2)}));
    EXPECT_TRUE(wordOutputs("", results).empty());
    // A newline separates words too, and with no timings both come back untimed.
    EXPECT_EQ(wordOutputs("a\nb", {{"a b", {{}}}}), (std::vector{untimed("a"), untimed("b")}));
}

}  // namespace
}  // namespace tarvello::asrd
