// The scorer of the learner's tolerance: read from the settings store at the moment it is
// built, balanced without one, and the strict tolerance forgiving no near sound.
#include "widgets/practice/measured_sentence_scorer.hpp"

#include "practice_fixture.hpp"

#include <gtest/gtest.h>

namespace tarvello::app {
namespace {

using namespace practice_testing;

// Places words on a 400 ms grid, each 350 ms long: index 1 runs from 400 to 750, so neighbouring
// words never overlap.
SentenceWordAnalysis heardWord(int index, const char* word, const char* expected, const char* heard,
                               int score) {
    SentenceWordAnalysis w;
    w.index = index;
    w.word = word;
    w.expectedIpa = expected;
    w.actualIpa = heard;
    w.engineScore = score;
    w.startMs = index * 400;
    w.endMs = index * 400 + 350;
    return w;
}

// Only the first sound of "think" differs, s heard for θ; "big" matches in full. A change of
// tolerance can therefore show in word 0 only through that one pair.
SentenceAttemptAnalysis oneWrongSound() {
    SentenceAttemptAnalysis a;
    a.targetText = "think big";
    a.words = {heardWord(0, "think", "θɪŋk", "sɪŋk", 78), heardWord(1, "big", "bɪɡ", "bɪɡ", 92)};
    return a;
}

TEST(MeasuredSentenceScorer, FollowsTheStoreAtTheMomentItIsBuiltAndIsBalancedWithoutOne) {
    const SentencePracticeScorer plain = measuredSentenceScorer(QStringLiteral("en-US"));
    const SentencePracticeScorer balanced = sentenceScorerForTolerance("en-US", FeedbackTolerance::balanced);
    EXPECT_EQ(practiceFeedbackTolerance(nullptr), FeedbackTolerance::balanced);
    EXPECT_EQ(plain.scoreThresholds, balanced.scoreThresholds);
    EXPECT_EQ(plain.thresholds, (SentencePracticeThresholds{90, 75, 80, 0.6}));
    EXPECT_EQ(plain.language, "en-US");

    PracticeAccount account;
    ASSERT_TRUE(account.store);
    const SentenceAttemptAnalysis take = oneWrongSound();
    std::map<FeedbackTolerance, SentenceScore> scored;
    for (const auto t :
         {FeedbackTolerance::strict, FeedbackTolerance::balanced, FeedbackTolerance::relaxed}) {
        // Saving is asynchronous and the scorer reads the tolerance when it is built, so the save
        // must finish first; otherwise the scorer could be built with the previous round's
        // setting.
        auto saving = account.store->setFeedbackTolerance(t);
        ASSERT_TRUE(spinFor([&] { return saving.isFinished(); }));
        const SentencePracticeScorer scorer =
            measuredSentenceScorer(QStringLiteral("en-US"), account.store.get());
        EXPECT_EQ(scorer.scoreThresholds, sentenceScorerForTolerance("en-US", t).scoreThresholds);
        // The cast asks whether a near-sound rule is set at all, not what it answers.
        EXPECT_EQ(static_cast<bool>(scorer.nearEquivalent), t != FeedbackTolerance::strict)
            << "strict forgives no near sound";
        scored[t] = scorer.score(take);
    }
    // Both scores are optional, so they are checked before being dereferenced below.
    ASSERT_TRUE(scored[FeedbackTolerance::strict].words[0].score &&
                scored[FeedbackTolerance::relaxed].words[0].score);
    // Not a strict inequality: the tolerances may agree on a word, but strict must never score it
    // higher.
    EXPECT_LE(*scored[FeedbackTolerance::strict].words[0].score,
              *scored[FeedbackTolerance::relaxed].words[0].score);
}

TEST(MeasuredSentenceScorer, ATakeWithEveryWordMissingStaysUnscoredUnderEveryTolerance) {
    SentenceAttemptAnalysis silent = oneWrongSound();
    // Heard sounds and engine score are both removed, so nothing is left to score from. The result
    // must be an empty overall score, not a zero.
    for (auto& w : silent.words) {
        w.actualIpa.reset();
        w.engineScore.reset();
    }
    for (const auto t :
         {FeedbackTolerance::strict, FeedbackTolerance::balanced, FeedbackTolerance::relaxed}) {
        const SentenceScore s = sentenceScorerForTolerance("fr-FR", t).score(silent);
        EXPECT_EQ(s.status, SentenceStatus::unscored) << static_cast<int>(t);
        EXPECT_FALSE(s.overallScore);
    }
}

}  // namespace
}  // namespace tarvello::app
