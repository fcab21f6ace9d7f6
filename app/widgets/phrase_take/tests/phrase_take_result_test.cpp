// The phrase result: its verdict and coverage line, what a tapped word opens (a junction
// pair whole), and the shown score following the feedback tolerance.
#include "phrase_result_fixture.hpp"
#include "widgets/practice/tests/practice_fixture.hpp"

#include "widgets/take_summary/capture_view_builders.hpp"
#include "widgets/tv_text.hpp"

#include <gtest/gtest.h>

namespace tarvello::app {
namespace {

using namespace phrase_testing;
using namespace practice_testing;

// Finds the first descendant with this object name that is also a TvText. Other widget types under
// the same name are passed over, and null comes back when none fits.
const TvText* textKeyed(const QWidget* root, const QString& key) {
    for (QWidget* w : root->findChildren<QWidget*>(key))
        if (auto* t = dynamic_cast<TvText*>(w)) return t;
    return nullptr;
}

// A missing label reads as an empty string, so the comparison fails with a readable message
// instead of a null dereference.
QString verdictOf(const QWidget* root) {
    const TvText* t = textKeyed(root, QStringLiteral("practice-result-label"));
    return t ? t->config().text : QString();
}

TEST(PhraseTakeResult, TheVerdictAndTheCoverageLineWhichACompactWindowLeavesOut) {
    // The last row overrides the status of a clear score: the verdict turns to "Not quite" while
    // the coverage still counts 4 of 4, which shows that the two lines come from different
    // sources.
    const struct {
        TakeKind kind;
        std::optional<SentenceStatus> override;
        const char* verdict;
        const char* coverage;
    } cases[] = {
        {TakeKind::clear, std::nullopt, "Clear", "4 of 4 words scored"},
        {TakeKind::notQuite, std::nullopt, "Not quite", "4 of 4 words scored"},
        {TakeKind::partly, std::nullopt, "Not enough of that take was clear to score", "2 of 4 words scored"},
        {TakeKind::clear, SentenceStatus::failed, "Not quite", "4 of 4 words scored"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.verdict);
        for (const int width : {900, 560}) {
            PracticeWindow window({width, 900});
            PhraseTakeResultConfig config = phraseResult(phraseScore(c.kind));
            config.statusOverride = c.override;
            auto* result = window.add(new PhraseTakeResult(config));
            flushEvents();
            EXPECT_EQ(verdictOf(result), QString::fromUtf8(c.verdict));
            const TvText* coverage = textKeyed(result, QStringLiteral("phrase-result-coverage"));
            // Stops the test here when the line is absent, since the next checks dereference it.
            // In a compact window the line must still exist and only be hidden.
            ASSERT_TRUE(coverage);
            EXPECT_EQ(coverage->config().text, QString::fromUtf8(c.coverage));
            // isVisibleTo asks about visibility relative to the result, so the answer does not
            // depend on the window itself being on screen. Of the two widths, 900 shows the line
            // and 560 hides it.
            EXPECT_EQ(coverage->isVisibleTo(result), width >= 600) << width;
        }
    }
    // The window narrowing under a shown result hides the line.
    PracticeWindow window({900, 900});
    auto* result = window.add(new PhraseTakeResult(phraseResult(phraseScore(TakeKind::clear))));
    // Going from 900 to 500 crosses the 600 limit on a widget that is already built, so the line
    // has to react to the resize and not only to its first layout.
    window.resize(500, 900);
    flushEvents();
    EXPECT_FALSE(textKeyed(result, QStringLiteral("phrase-result-coverage"))->isVisibleTo(result));
}

TEST(PhraseTakeResult, ATappedWordOpensItsCoachAndAJunctionPairOpensWhole) {
    const SentenceScore score = phraseScore(TakeKind::notQuite);
    PhraseTakeResultConfig config = phraseResult(score);
    // An empty native language makes the coach data fall back to "en", which the loop below
    // checks.
    config.nativeLanguage.clear();
    // "about it" is a linked pair: the entry at 1 starts it.
    config.boundaryLinks = QList<std::optional<TranscriptWordLink>>{std::nullopt, TranscriptWordLink{},
                                                                    std::nullopt, std::nullopt};
    config.junctionIpa = QStringLiteral("ə b aʊ ɾ ɪ t");
    // The score holds think, about, it and now at 0 to 3. Tapping 1 or 2 must give the same pair,
    // because the link at 1 joins both. Index 9 lies past the end and falls back to the first
    // word.
    const struct {
        int tapped;
        const char* word;
    } taps[] = {{0, "think"}, {1, "about it"}, {2, "about it"}, {3, "now"}, {9, "think"}};
    for (const auto& tap : taps) {
        const WordCoachDataPtr data = phraseResultCoachData(config, score, tap.tapped);
        ASSERT_TRUE(data) << tap.tapped;
        EXPECT_EQ(data->word, QString::fromUtf8(tap.word)) << tap.tapped;
        EXPECT_EQ(data->nativeLanguage, QStringLiteral("en")) << "no native language: English";
        EXPECT_EQ(data->language, QStringLiteral("en-US"));
        EXPECT_EQ(data->audioPath, QStringLiteral("/tmp/sentence-1.wav"));
    }
    // Tapped by its second word, the pair still reports the junction's sounds from the config as
    // its expected sounds.
    const WordCoachDataPtr pair = phraseResultCoachData(config, score, 2);
    EXPECT_EQ(pair->expectedIpa, QStringLiteral("ə b aʊ ɾ ɪ t"));
    EXPECT_EQ(pair->alignments.size(), 2);

    // A pair whose second word is missing from the score opens nothing.
    config.boundaryLinks = QList<std::optional<TranscriptWordLink>>{std::nullopt, std::nullopt, std::nullopt,
                                                                    TranscriptWordLink{}};
    // The link at 3 asks for a word at 4, but the score ends at 3, so the result is null and not
    // "now" alone.
    EXPECT_FALSE(phraseResultCoachData(config, score, 3));

    // Through the view: the host's hook gets the coach data of the shown score.
    config.boundaryLinks.reset();
    // Declared before the window, so it outlives the widget whose hook writes to it by reference.
    std::vector<QString> opened;
    config.onOpenWordCoach = [&](const WordCoachDataPtr& d) { opened.push_back(d->word); };
    PracticeWindow window({900, 900});
    auto* result = window.add(new PhraseTakeResult(config));
    result->openWord(1);
    // With the links reset, word 1 opens alone as "about" and not as "about it". Comparing the
    // whole vector also proves that the hook ran exactly once.
    EXPECT_EQ(opened, std::vector<QString>{QStringLiteral("about")});
}

TEST(PhraseTakeResult, SwitchingTheToleranceReScoresTheShownTakeAtOnce) {
    PracticeAccount account;
    ASSERT_TRUE(account.store);
    // Waits until the store has saved the value, then flushes events so that the shown result has
    // reacted before the caller checks it.
    const auto setTolerance = [&](FeedbackTolerance t) {
        auto saving = account.store->setFeedbackTolerance(t);
        ASSERT_TRUE(spinFor([&] { return saving.isFinished(); }));
        flushEvents();
    };
    setTolerance(FeedbackTolerance::strict);
    const SentenceScore stored = phraseScore(TakeKind::notQuite, FeedbackTolerance::strict);
    PhraseTakeResultConfig config = phraseResult(stored);
    // The config takes a raw pointer. The account is declared before the window, so the store
    // outlives the widgets that read it.
    config.settings = account.store.get();
    PracticeWindow window({900, 900});
    auto* result = window.add(new PhraseTakeResult(config));
    // The store starts at strict, so each of the three steps is a real change: to relaxed, back to
    // strict, then to balanced.
    for (const auto t :
         {FeedbackTolerance::relaxed, FeedbackTolerance::strict, FeedbackTolerance::balanced}) {
        setTolerance(t);
        // The expected score is measured from the stored one in each pass. A widget that re-scored
        // its last shown score instead could drift away from it over the steps.
        const SentenceScore expected = remeasureSentenceScore(stored, QStringLiteral("en-US"), t);
        EXPECT_EQ(result->shownScore().overallScore, expected.overallScore) << static_cast<int>(t);
        EXPECT_EQ(result->shownScore().status, expected.status) << static_cast<int>(t);
        EXPECT_EQ(verdictOf(result), expected.status == SentenceStatus::passed ? "Clear" : "Not quite");
    }
    EXPECT_EQ(result->config().score.overallScore, stored.overallScore)
        << "the stored score is left as it was";

    // A take with nothing heard stays unscored whatever the tolerance.
    SentenceAttemptAnalysis silent = phraseTake(TakeKind::clear);
    // The words stay but lose their heard sounds and alignments, so the scorer still gets a full
    // sentence with nothing to measure in it.
    for (auto& w : silent.words) {
        w.actualIpa.reset();
        w.alignments.clear();
    }
    PhraseTakeResultConfig quiet =
        phraseResult(sentenceScorerForTolerance("en-US", FeedbackTolerance::balanced).score(silent));
    quiet.settings = account.store.get();
    auto* unscored = window.add(new PhraseTakeResult(quiet));
    // Both switches must leave status and verdict alone: a new tolerance has no measurements to
    // judge here, so it must not turn the take into a pass or a fail.
    for (const auto t : {FeedbackTolerance::relaxed, FeedbackTolerance::strict}) {
        setTolerance(t);
        EXPECT_EQ(unscored->shownScore().status, SentenceStatus::unscored);
        EXPECT_EQ(verdictOf(unscored), "Not enough of that take was clear to score");
    }
}

}  // namespace
}  // namespace tarvello::app
