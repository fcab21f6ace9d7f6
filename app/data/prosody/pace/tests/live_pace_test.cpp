#include <gtest/gtest.h>

#include "data/prosody/pace/live_pace.hpp"

namespace tarvello::app {
namespace {

StitchedResult withTimeline(int totalMs, const QList<int>& wordEnds) {
    StitchedResult result;
    result.totalDurationMs = totalMs;
    ReviewTimeline timeline;
    for (int end : wordEnds) {
        ReviewTimelineWord word;
        word.wordIndex = static_cast<int>(timeline.words.size());
        word.word = QStringLiteral("w");
        word.startMs = end - 100;
        word.endMs = end;
        timeline.words.append(word);
    }
    result.reviewTimeline = timeline;
    return result;
}

TEST(LivePace, ScriptMode) {
    StitchedResult result;
    result.totalDurationMs = 10000;
    EXPECT_FALSE(livePaceWpm(result, true));
    result.scriptCursor = 7;
    EXPECT_FALSE(livePaceWpm(result, true));
    result.scriptCursor = 20;
    EXPECT_EQ(livePaceWpm(result, true), 120);
    result.totalDurationMs = 5999;
    EXPECT_FALSE(livePaceWpm(result, true));
    result.totalDurationMs = 0;
    EXPECT_FALSE(livePaceWpm(result, true));
}

TEST(LivePace, FreeModeCountsTheLastThirtySeconds) {
    QList<int> ends;
    for (int i = 1; i <= 25; ++i) {
        ends.append(i * 2000);  // 2 s .. 50 s
    }
    // Words ending after 20 s: 15 of them over 30 s.
    EXPECT_EQ(livePaceWpm(withTimeline(50000, ends), false), 30);
    EXPECT_FALSE(livePaceWpm(withTimeline(5900, ends), false));
    EXPECT_FALSE(livePaceWpm(withTimeline(50000, {49000, 49500}), false));

    StitchedResult words;
    words.totalDurationMs = 12000;
    words.words = QStringList(8, QStringLiteral("w"));
    EXPECT_EQ(livePaceWpm(words, false), 40);
    words.words.removeLast();
    EXPECT_FALSE(livePaceWpm(words, false));
}

}  // namespace
}  // namespace tarvello::app
