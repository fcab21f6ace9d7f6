/*
 * Drives widgets that watch one stored preference and rebuild or show their child to match it:
 * waveform detail, intonation mode, feedback tolerance and practice language. A test puts a widget
 * into a window, changes the preference through the store, lets the event loop run with spin(),
 * then looks at the new child. Recording lambdas stand in for the real child builders, so the
 * sequence of builds can be compared as a list. Two tests open a full CaptureReview instead, to
 * see that the same change reaches a screen that is already showing. A null store stands for
 * having no preference to follow.
 */
#include "widgets/take_summary/capture_view_builders.hpp"

#include "data/language_registry.hpp"
#include "l10n/localization.hpp"
#include "screens/capture/screen/capture_review.hpp"
#include "themed_window.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/review/transcript_block.hpp"
#include "widgets/settings/segmented.hpp"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include "util/core/typed_children.hpp"

namespace tarvello::app {
namespace {

using namespace take_testing;

struct BuildersWindow final : ThemedWindow {
    explicit BuildersWindow(tokens::Brightness b = tokens::Brightness::light)
        : ThemedWindow(QSize{900, 700}, b) {}
};

// The name tells a test which branch of its recorder ran. The widget starts without a parent,
// since the recorders ignore the one they are handed.
QWidget* labelled(const QString& name) {
    auto* w = new QWidget;
    w->setObjectName(name);
    return w;
}

TEST(WaveformPresentationBuilder, FollowsTheStoredPreferenceAndIsSimpleWithoutOne) {
    BuildersWindow window;
    std::vector<viz::WaveformPresentation> built;
    // Both builders below share this recorder, so `built` holds their builds in the order they
    // happened: plain, following, then the rebuild of following.
    auto record = [&](QWidget*, viz::WaveformPresentation p) {
        built.push_back(p);
        return labelled(p == viz::WaveformPresentation::detailed ? "detailed" : "simple");
    };
    auto* plain = window.hold(new WaveformPresentationBuilder(nullptr, record));
    EXPECT_EQ(plain->child()->objectName(), "simple");

    TestSettings settings;
    auto* following = window.hold(new WaveformPresentationBuilder(settings.store.get(), record));
    EXPECT_EQ(following->child()->objectName(), "simple");
    (void)settings.store->setWaveformDetailedView(true);
    // The setter's result is discarded, so the new child can be expected only after the event loop
    // has run.
    spin();
    EXPECT_EQ(following->child()->objectName(), "detailed");
    // One build on creation and one for the change.
    EXPECT_EQ(following->builds(), 2);
    EXPECT_EQ(built, (std::vector{viz::WaveformPresentation::simple, viz::WaveformPresentation::simple,
                                  viz::WaveformPresentation::detailed}));
    EXPECT_EQ(plain->builds(), 1);  // nothing to follow
}

TEST(WaveformPresentationBuilder, AnOpenCaptureReviewRedrawsItsWaveformsDetailed) {
    TestSettings settings;
    BuildersWindow window;
    Capture capture;
    capture.transcriptJson = "{}";
    capture.durationS = 2.0;
    auto* review = window.hold(new CaptureReview({.capture = capture, .settings = settings.store.get()}));
    auto* lanes = childOfType<WaveformPresentationBuilder>(review, "waveform-presentation");
    ASSERT_TRUE(lanes);
    EXPECT_EQ(lanes->presentation(), viz::WaveformPresentation::simple);
    (void)settings.store->setWaveformDetailedView(true);
    spin();
    // `lanes` was looked up before the change and is used again below, so the builder itself must
    // survive and replace only its child. A second builder with this name would mean that the
    // review had redrawn itself around it.
    ASSERT_EQ(review->findChildren<QWidget*>("waveform-presentation").size(), 1);
    EXPECT_EQ(lanes->presentation(), viz::WaveformPresentation::detailed);
    EXPECT_EQ(lanes->builds(), 2);
    EXPECT_EQ(lanes->child()->objectName(), "capture-review-waveform");
}

TEST(IntonationModeBuilder, AnOpenCaptureReviewRedrawsItsTranscriptInTheNewMode) {
    TestSettings settings;
    // Awaited before the review is created, so that its first transcript is already drawn with
    // arrows and the later switch to dots is a real change.
    testing_support::await(settings.store->setIntonationDisplayMode(IntonationDisplayMode::arrows));
    BuildersWindow window;
    Capture capture;
    capture.transcriptJson = "{}";
    capture.durationS = 2.0;
    auto* review = window.hold(new CaptureReview({.capture = capture, .settings = settings.store.get()}));
    // Looks the block up afresh on each call, because a mode change replaces it and a kept pointer
    // would dangle. Flushing the deferred deletes first removes a block that was replaced but is
    // still waiting for deletion, which the search could otherwise return.
    auto block = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return childOfType<TranscriptBlock>(review, "capture-review-transcript");
    };
    ASSERT_TRUE(block());
    EXPECT_EQ(block()->config().intonationMode, IntonationDisplayMode::arrows);
    (void)settings.store->setIntonationDisplayMode(IntonationDisplayMode::dots);
    spin();
    ASSERT_TRUE(block());
    EXPECT_EQ(block()->config().intonationMode, IntonationDisplayMode::dots);
}

TEST(IntonationModeBuilder, TheStoredModeElseStylized) {
    BuildersWindow window;
    std::vector<IntonationDisplayMode> built;
    auto record = [&](QWidget*, IntonationDisplayMode m) {
        built.push_back(m);
        return labelled(wireName(m));
    };
    // This builder isn't kept: its one trace is the first entry of `built`, the stylized fallback
    // used without a store.
    window.hold(new IntonationModeBuilder(nullptr, record));
    TestSettings settings;
    testing_support::await(settings.store->setIntonationDisplayMode(IntonationDisplayMode::arrows));
    auto* following = window.hold(new IntonationModeBuilder(settings.store.get(), record));
    (void)settings.store->setIntonationDisplayMode(IntonationDisplayMode::dots);
    spin();
    EXPECT_EQ(built, (std::vector{IntonationDisplayMode::stylized, IntonationDisplayMode::arrows,
                                  IntonationDisplayMode::dots}));
    EXPECT_EQ(following->child()->objectName(), wireName(IntonationDisplayMode::dots));
}

SentenceWordAnalysis heardWord(int index, const char* word, const char* expected, const char* heard,
                               int score, int startMs, int endMs) {
    SentenceWordAnalysis w;
    w.index = index;
    w.word = word;
    w.expectedIpa = expected;
    w.actualIpa = heard;
    w.engineScore = score;
    w.startMs = startMs;
    w.endMs = endMs;
    return w;
}

// One prompt word heard with one wrong sound; the scorer's caps depend on the tolerance.
SentenceAttemptAnalysis oneWrongSound() {
    SentenceAttemptAnalysis a;
    a.targetText = "think big";
    // "think" differs in one sound, θ heard as s, while "big" matches its expected IPA exactly.
    // Only the first word can therefore lose points for a wrong sound.
    a.words = {heardWord(0, "think", "θɪŋk", "sɪŋk", 78, 0, 400),
               heardWord(1, "big", "bɪɡ", "bɪɡ", 92, 400, 700)};
    return a;
}

// What a shown sentence result says: its status, overall score and word scores.
std::tuple<SentenceStatus, std::optional<int>, std::vector<std::optional<int>>> said(const SentenceScore& s) {
    // Words without a score stay empty instead of turning into 0, so unscored and zero compare as
    // different. Focus flags are left out of the result and need their own checks.
    std::vector<std::optional<int>> words;
    for (const auto& w : s.words) words.push_back(w.score);
    return {s.status, s.overallScore, words};
}

// Builds a score that carries only the analysis, the words and their focus flags, and leaves the
// numbers to remeasureSentenceScore. Focus is matched by text, so a word that occurs twice in the
// prompt would be flagged in both places.
SentenceScore scoredUnder(const SentenceAttemptAnalysis& a, FeedbackTolerance tolerance,
                          std::set<std::string> focus = {}) {
    SentenceScore base;
    base.analysis = a;
    for (const auto& w : a.words) {
        SentenceWordScore s;
        s.word = w.word;
        s.isFocus = focus.count(w.word) > 0;
        base.words.push_back(s);
    }
    return remeasureSentenceScore(base, "en-US", tolerance);
}

TEST(RemeasureSentenceScore, KeepsFocusWordsAndAnAllMissingTakeStaysUnscored) {
    const SentenceScore strict = scoredUnder(oneWrongSound(), FeedbackTolerance::strict, {"think"});
    ASSERT_EQ(strict.words.size(), 2u);
    EXPECT_TRUE(strict.words[0].isFocus);
    EXPECT_FALSE(strict.words[1].isFocus);
    // Scoring the re-measured score again keeps the focus words it came with.
    const SentenceScore again = remeasureSentenceScore(strict, "en-US", FeedbackTolerance::relaxed);
    EXPECT_TRUE(again.words[0].isFocus);
    // The same take judged under another tolerance is another result.
    EXPECT_NE(said(strict), said(again));

    SentenceAttemptAnalysis silent = oneWrongSound();
    // Only the heard IPA is removed; the engine scores 78 and 92 stay. The result must still be
    // unscored, so those numbers alone don't make a take count.
    for (auto& w : silent.words) w.actualIpa.reset();
    for (const auto t :
         {FeedbackTolerance::strict, FeedbackTolerance::balanced, FeedbackTolerance::relaxed}) {
        const SentenceScore s = scoredUnder(silent, t);
        EXPECT_EQ(s.status, SentenceStatus::unscored) << int(t);
        EXPECT_FALSE(s.overallScore.has_value()) << int(t);
    }
}

TEST(SensitivityAwareSentenceScore, AToleranceChangeRemeasuresTheShownResultAtOnce) {
    const SentenceScore stored = scoredUnder(oneWrongSound(), FeedbackTolerance::balanced);
    BuildersWindow window;
    std::vector<SentenceScore> built;
    auto record = [&](QWidget*, const SentenceScore& s) {
        built.push_back(s);
        return labelled("sentence");
    };
    auto* plain = window.hold(new SensitivityAwareSentenceScore(nullptr, stored, "en-US", record));
    EXPECT_EQ(said(plain->shownScore()), said(stored));

    TestSettings settings;
    // The stored result was measured as balanced, so the first build under strict already has to
    // re-measure it instead of showing it as it came.
    testing_support::await(settings.store->setFeedbackTolerance(FeedbackTolerance::strict));
    auto* following =
        window.hold(new SensitivityAwareSentenceScore(settings.store.get(), stored, "en-US", record));
    EXPECT_EQ(said(following->shownScore()),
              said(remeasureSentenceScore(stored, "en-US", FeedbackTolerance::strict)));
    (void)settings.store->setFeedbackTolerance(FeedbackTolerance::relaxed);
    spin();
    EXPECT_EQ(following->builds(), 2);
    // The expected value is measured from `stored` again, not from the strict result shown before,
    // so successive tolerance changes must not build on each other.
    EXPECT_EQ(said(following->shownScore()),
              said(remeasureSentenceScore(stored, "en-US", FeedbackTolerance::relaxed)));
    // One build from the widget without a store and two from the following one.
    ASSERT_EQ(built.size(), 3u);
    EXPECT_EQ(said(built.back()), said(following->shownScore()));
}

TEST(AccentsToggle, HiddenForMandarinShownOtherwiseAndReportsTheNegatedValue) {
    BuildersWindow window;
    std::vector<bool> changes;
    auto* plain = window.hold(new AccentsToggle(nullptr, true, [&](bool v) { changes.push_back(v); }));
    EXPECT_TRUE(plain->shown());

    TestSettings settings;
    struct Case {
        const char* l2;
        bool shown;
    };
    auto* following =
        window.hold(new AccentsToggle(settings.store.get(), false, [&](bool v) { changes.push_back(v); }));
    // Finishing the registry load first keeps it from racing the language changes below.
    LanguageRegistry::ensureLoaded().waitForFinished();
    // Going from French to Mandarin to German checks hiding and then showing again. Ending on a
    // language with the toggle also leaves one to click after the loop.
    for (const Case c : {Case{"fr-FR", true}, Case{"zh-CN", false}, Case{"de-DE", true}}) {
        (void)settings.store->setL2Language(QString::fromLatin1(c.l2));
        spin();
        // A toggle that was removed but not yet deleted would still be found by childOfType, and
        // the Mandarin case would fail.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Stops here if the language wasn't stored; the checks below would otherwise judge the
        // previous language.
        ASSERT_EQ(settings.store->l2Language.value(), QString::fromLatin1(c.l2));
        EXPECT_EQ(following->shown(), c.shown) << c.l2;
        EXPECT_EQ(childOfType<LabeledToggle>(following, "review-accents-toggle") != nullptr, c.shown) << c.l2;
    }
    auto* toggle = childOfType<LabeledToggle>(following, "review-accents-toggle");
    ASSERT_TRUE(toggle);
    QTest::mouseClick(toggle->chrome(), Qt::LeftButton);
    // The following toggle was built with false, so a click reports true. The plain toggle writes
    // to the same list, so the single entry also shows that it reported nothing.
    EXPECT_EQ(changes, std::vector<bool>{true});
}

TEST(AccentsToggle, BuiltWithoutAParentItWaitsForItsTexts) {
    BuildersWindow window;
    // Without a parent there is no window to take texts from, so the toggle stays hidden until
    // hold() places it in one. The empty callback is enough because nothing is clicked.
    auto* toggle = new AccentsToggle(nullptr, true, {});
    EXPECT_FALSE(toggle->shown());
    window.hold(toggle);
    EXPECT_TRUE(toggle->shown());
}

}  // namespace
}  // namespace tarvello::app
