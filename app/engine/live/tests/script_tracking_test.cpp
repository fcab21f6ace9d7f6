// Word similarity, the rolling script alignment, the reader's position tracker and the
// quiet-tail end of a script take.
#include <gtest/gtest.h>

#include "engine/live/script_tracking.hpp"

namespace tarvello::app {
namespace {

// Twenty words no two of which are similar enough to match.
QStringList scriptOf20() {
    return {"apple",  "river",  "stone",   "cloud",  "garden", "lemon",  "piano",
            "tiger",  "window", "forest",  "bright", "silver", "candle", "planet",
            "meadow", "rocket", "thunder", "violet", "harbor", "jungle"};
}

TEST(WordSimilarity, EditDistanceShare) {
    EXPECT_DOUBLE_EQ(wordSimilarity("colour", "color"), 1.0 - 1.0 / 6.0);
    EXPECT_EQ(wordSimilarity("", "color"), 0.0);
    EXPECT_EQ(wordSimilarity("color", ""), 0.0);
    EXPECT_EQ(wordSimilarity("same", "same"), 1.0);
    EXPECT_EQ(levenshteinDistance("kitten", "sitting"), 3);
    EXPECT_EQ(levenshteinDistance("", "abc"), 3);
}

TEST(AlignToScriptRolling, PrefixCursorAndUnmatchedWords) {
    const QStringList script = scriptOf20();
    ScriptAlignment a = alignToScriptRolling(script.mid(0, 5), script);
    EXPECT_EQ(a.cursor, 5);
    EXPECT_EQ(a.confidence, 1.0);
    EXPECT_EQ(a.scriptToRecognized[4], 4);
    EXPECT_FALSE(a.scriptToRecognized[5]);

    // A word matching nothing stays none; a misrecognised one within similarity still counts.
    a = alignToScriptRolling({"Apple,", "zebra", "stone", "clouds"}, script);
    EXPECT_EQ(a.recognizedToScript, (OptionalIndexes{0, std::nullopt, 2, 3}));
    EXPECT_EQ(a.cursor, 4);
    EXPECT_DOUBLE_EQ(a.confidence, 0.75);

    a = alignToScriptRolling({"nothing", "here"}, script);
    EXPECT_EQ(a.cursor, 0);
    EXPECT_EQ(a.confidence, 0.0);
    a = alignToScriptRolling({}, script);
    EXPECT_EQ(a.cursor, 0);
    EXPECT_EQ(a.scriptToRecognized.size(), 20u);
    EXPECT_EQ(alignToScriptRolling({"a"}, {}).recognizedToScript, (OptionalIndexes{std::nullopt}));
}

TEST(ScriptPositionTracker, MovesAtMostFourBackAndSevenForward) {
    const QStringList script = scriptOf20();
    ScriptPositionTracker jump(script);
    EXPECT_EQ(jump.observe("candle"), 0);  // too far into the script to pay for the skip
    EXPECT_EQ(jump.observe("apple"), 1);
    EXPECT_EQ(jump.observe("window"), 1);
    EXPECT_EQ(jump.observe("forest"), 8);  // the rolling cursor 10 is cut to 1 + 7
    EXPECT_EQ(jump.observe("..."), 8);     // empty after normalising: not recorded
    EXPECT_EQ(jump.heardWords().size(), 4);

    ScriptPositionTracker tracker(script);
    for (int i = 0; i < 10; ++i) tracker.observe(script[i]);
    EXPECT_EQ(tracker.cursor(), 10);
    // Repeating script word 7 (unlike 6, 8 and 9) restarts just after it.
    EXPECT_EQ(tracker.observe(script[7]), 8);
    EXPECT_EQ(tracker.maxCursor(), 10);

    ScriptPositionTracker empty({});
    EXPECT_EQ(empty.observe("hello"), 0);
}

TEST(ScriptQuietTail, NeedsNearTheEndQuietAndTime) {
    struct Case {
        int cursor, elapsedMs;
        bool fromEngine;
        int quietMs;
        std::optional<int> settledMs;
        int words;
        bool voice, done;
    };
    const Case cases[] = {
        {17, 20'000, true, 3000, {}, 20, true, true},
        {16, 20'000, true, 3000, {}, 20, true, false},
        {92, 60'000, true, 3000, {}, 100, true, true},
        {91, 60'000, true, 3000, {}, 100, true, false},
        {17, 20'000, true, 2999, {}, 20, true, false},
        {17, 20'000, true, 0, 3000, 20, true, true},    // the engine's cursor settled
        {17, 20'000, false, 0, 3000, 20, true, false},  // a local cursor must be quiet
        {17, 5999, true, 3000, {}, 20, true, false},
        {17, 20'000, true, 3000, {}, 20, false, false},
        {0, 20'000, true, 3000, {}, 20, true, false},
        {17, 6545, false, 3000, {}, 20, true, false},  // 18 words by time
        {17, 6546, false, 3000, {}, 20, true, true},   // 19 words by time
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shouldAutoCompleteScriptAfterQuiet(c.cursor, c.elapsedMs, c.fromEngine, c.quietMs,
                                                     c.settledMs, c.words, c.voice),
                  c.done)
            << c.cursor << " " << c.elapsedMs << " " << c.quietMs;
    }
}

}  // namespace
}  // namespace tarvello::app
