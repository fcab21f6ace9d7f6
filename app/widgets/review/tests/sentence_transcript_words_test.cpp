#include "widgets/review/sentence_transcript_words.hpp"

#include <gtest/gtest.h>

namespace tarvello::app {
namespace {

TEST(SentenceScoreTranscriptWords, KindsTooltipsStressAndLinks) {
    SentenceScore score;
    auto word = [](int index, const char* text, SentenceWordStatus status, std::optional<int> s) {
        SentenceWordScore w;
        w.index = index;
        w.word = text;
        w.status = status;
        w.score = s;
        w.expectedIpa = "ipa";
        return w;
    };
    score.words = {
        word(0, "one", SentenceWordStatus::passed, 90), word(1, "two", SentenceWordStatus::missing, {}),
        word(2, "three", SentenceWordStatus::unscored, {}), word(3, "four", SentenceWordStatus::near, 60),
        word(4, "five", SentenceWordStatus::missing, 10)};
    StressMarker marker;
    marker.expectedStressOrthoIndex = 2;
    marker.actualStressOrthoIndex = 4;
    score.words[0].stressMarker = marker;
    score.words[3].stressMarker = marker;
    score.words[3].spokenStressIndex = 1;
    const TranscriptWordLink link{TranscriptLinkVerdict::made, QStringLiteral("z"), TranscriptLinkTone::good};
    const QList<std::optional<TranscriptWordLink>> links{link};
    const auto policy = FeedbackDisplayPolicy::forLanguage("en", FeedbackTolerance::balanced);
    const auto rows = sentenceScoreTranscriptWords(score, links, QStringLiteral("missed"), policy,
                                                   QStringLiteral("not scored"));
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0].feedbackKind, FeedbackKind::ok);
    EXPECT_EQ(rows[0].tooltip, QStringLiteral("Word score: 90 / 100"));
    EXPECT_EQ(rows[0].linkAfter, link);
    EXPECT_EQ(rows[1].linkAfter, std::nullopt);
    EXPECT_EQ(rows[0].expectedStressOrthoIndex, 2);
    EXPECT_EQ(rows[0].spokenStressOrthoIndex, 4);
    EXPECT_EQ(rows[3].spokenStressOrthoIndex, 1);
    EXPECT_EQ(rows[1].feedbackKind, FeedbackKind::muted);
    EXPECT_EQ(rows[1].tooltip, QStringLiteral("missed"));
    EXPECT_EQ(rows[2].tooltip, QStringLiteral("not scored"));
    EXPECT_FALSE(rows[2].scoreFeedbackVisible);
    EXPECT_EQ(rows[3].feedbackKind, FeedbackKind::near);
    // A missing word is muted even with a score, whose tooltip still shows it.
    EXPECT_EQ(rows[4].feedbackKind, FeedbackKind::muted);
    EXPECT_EQ(rows[4].tooltip, QStringLiteral("Word score: 10 / 100"));
    EXPECT_EQ(rows[4].score, 10);
}

}  // namespace
}  // namespace tarvello::app
