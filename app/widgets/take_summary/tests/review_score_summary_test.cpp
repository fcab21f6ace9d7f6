// The review score as the learner reads it: reason texts, visible scores, tooltips, the JSON
// trace and its download, and the builder that derives the score only when its inputs change.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "l10n/localization.hpp"
#include "texts_of.hpp"
#include "util/capture_log/capture_log.hpp"
#include "widgets/take_summary/review_score_summary.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {
namespace {

ReviewMetricTrace trace(ReviewMetricId id, ReviewMetricStatus status, std::optional<double> score,
                        std::string reason = "x",
                        nlohmann::ordered_json evidence = nlohmann::ordered_json::object()) {
    ReviewMetricTrace t;
    t.metric = id;
    t.status = status;
    t.configuredMode = ReviewMetricMode::scored;
    t.configuredWeight = 30;
    t.coverage = 0.66666;
    t.score0to100 = score;
    t.reason = std::move(reason);
    t.evidence = std::move(evidence);
    return t;
}

const AppLocalizations& englishTexts() {
    static const auto t = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    return *t;
}

TEST(ReviewScoreTexts, ReasonTextsByCodeAndEvidence) {
    using J = nlohmann::ordered_json;
    const auto cov = [](J e) {
        return trace(ReviewMetricId::sentenceMelody, ReviewMetricStatus::unavailable, {},
                     "insufficient_comparable_sentence_coverage", std::move(e));
    };
    struct Case {
        const char* name;
        ReviewMetricTrace trace;
        QString expected;
    };
    const Case cases[] = {
        {"floor lowers the need",
         cov({{"sentences", 10},
              {"comparable_sentences", 3},
              {"required_coverage", 0.5},
              {"comparable_sentences_floor", 4}}),
         "Only 3 of 10 sentences could be checked reliably. A score needs at least 4."},
        {"no floor: ceil of coverage",
         cov({{"sentences", 10}, {"comparable_sentences", 3}, {"required_coverage", 0.5}}),
         "Only 3 of 10 sentences could be checked reliably. A score needs at least 5."},
        {"a larger floor does not raise it",
         cov({{"sentences", 10},
              {"comparable_sentences", 3},
              {"required_coverage", 0.45},
              {"comparable_sentences_floor", 9}}),
         "Only 3 of 10 sentences could be checked reliably. A score needs at least 5."},
        {"text floor is ignored",
         cov({{"sentences", 10},
              {"comparable_sentences", 3},
              {"required_coverage", 0.5},
              {"comparable_sentences_floor", "4"}}),
         "Only 3 of 10 sentences could be checked reliably. A score needs at least 5."},
        {"evidence missing", cov({{"sentences", 10}}),
         "Too few sentences could be checked reliably for a score."},
        {"known code",
         trace(ReviewMetricId::fluency, ReviewMetricStatus::scored, 80, "continuous_in_phoneme_delivery"),
         "Continuity of delivery, including hesitations."},
        {"unknown code", trace(ReviewMetricId::fluency, ReviewMetricStatus::scored, 80, "low_signal_ratio"),
         "low signal ratio"},
    };
    for (const Case& c : cases) EXPECT_EQ(humanMetricReason(englishTexts(), c.trace), c.expected) << c.name;
}

TEST(ReviewScoreTexts, VisibleScoreRoundsOnlyShownStatuses) {
    EXPECT_EQ(
        visibleMetricScore(trace(ReviewMetricId::pronunciation, ReviewMetricStatus::informational, 71.6)),
        72);
    EXPECT_EQ(visibleMetricScore(trace(ReviewMetricId::pronunciation, ReviewMetricStatus::scored, 70.5)), 71);
    EXPECT_EQ(visibleMetricScore(trace(ReviewMetricId::pronunciation, ReviewMetricStatus::unavailable, 90)),
              std::nullopt);
    EXPECT_EQ(visibleMetricScore(trace(ReviewMetricId::pronunciation, ReviewMetricStatus::disabled, 90)),
              std::nullopt);
    EXPECT_EQ(visibleMetricScore(trace(ReviewMetricId::pronunciation, ReviewMetricStatus::scored, {})),
              std::nullopt);
}

TEST(ReviewScoreTexts, TooltipsByMetric) {
    const auto melody =
        trace(ReviewMetricId::sentenceMelody, ReviewMetricStatus::informational, 60,
              "language_gated_sentence_event_comparison", {{"sentences", 4}, {"comparable_sentences", 2}});
    const QString m = reviewMetricTooltip(englishTexts(), melody);
    EXPECT_TRUE(m.startsWith("Sentence melody shows how your voice moves up and down")) << m.toStdString();
    EXPECT_TRUE(
        m.endsWith("reliable. 2 of 4 sentences could be checked reliably. Sentence endings are checked where "
                   "this language has a reliable melody rule. Feedback only; not included in Overall yet. "
                   "Click for the complete trace."))
        << m.toStdString();
    // Zero sentences: no count sentence.
    auto none = melody;
    none.evidence = {{"sentences", 0}, {"comparable_sentences", 0}};
    EXPECT_FALSE(reviewMetricTooltip(englishTexts(), none).contains("0 of 0"));
    EXPECT_EQ(
        reviewMetricTooltip(englishTexts(), trace(ReviewMetricId::lexicalStress, ReviewMetricStatus::disabled,
                                                  {}, "disabled_by_language_policy")),
        "Stress. This metric is disabled by the current language policy. Not enabled for this language. "
        "Click for the complete trace.");
    EXPECT_TRUE(
        reviewMetricTooltip(englishTexts(), trace(ReviewMetricId::fluency, ReviewMetricStatus::scored, 1))
            .startsWith("Flow is a continuity proxy"));
}

TEST(ReviewScoreTrace, JsonKeyOrderRoundingAndIndent) {
    ReviewScoreResult r;
    r.policyId = "p1";
    r.language = "en-US";
    auto t = trace(ReviewMetricId::pronunciation, ReviewMetricStatus::scored, 71.5, "r", {{"n", 1}});
    t.wordIndices = {2};
    r.metrics = {t, trace(ReviewMetricId::fluency, ReviewMetricStatus::unavailable, {},
                          "hesitation_evidence_unavailable")};
    const std::string text = reviewScoreJsonBytes(r).toStdString();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_NE(text.find("\n  \"version\": 1,"), std::string::npos) << text;
    const auto first = nlohmann::ordered_json::parse(text)["metrics"][0];
    std::vector<std::string> keys;
    for (const auto& [k, v] : first.items()) keys.push_back(k);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"metric", "status", "configured_mode", "configured_weight",
                                        "coverage", "score_0_100", "reason", "evidence", "word_indices"}));
    EXPECT_EQ(first["coverage"], 0.667);
    EXPECT_EQ(first["score_0_100"], 72);
    const auto second = nlohmann::ordered_json::parse(text)["metrics"][1];
    EXPECT_FALSE(second.contains("score_0_100"));
    EXPECT_FALSE(second.contains("items"));
    EXPECT_EQ(second["reason"], "hesitation_evidence_unavailable");
}

TEST(ReviewScoreTrace, FileNamesAndDownload) {
    EXPECT_EQ(reviewScoreFileName("en-US"), "tarvello-en-US-score.json");
    EXPECT_EQ(reviewScoreFileName("zh Hans"), "tarvello-zh-Hans-score.json");
    EXPECT_EQ(reviewScoreFileName("../x/é"), "tarvello----x---score.json");

    ReviewScoreResult r;
    r.language = "fr";
    QTemporaryDir dir;
    QWidget host;
    QStringList notices;
    QString suggested;
    ReviewScoreDownloadHooks hooks;
    hooks.notify = [&](QWidget*, const QString& m) { notices << m; };
    hooks.askPath = [&](QWidget*, const QString& s) {
        suggested = s;
        return dir.filePath(s);
    };
    downloadReviewScore(&host, r, hooks);
    EXPECT_EQ(suggested, "tarvello-fr-score.json");
    QFile f(dir.filePath(suggested));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), reviewScoreJsonBytes(r));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0], "Score JSON saved to " + dir.filePath(suggested));

    // A cancelled dialog is silent; an unwritable path is a notice, never an exception.
    hooks.askPath = [](QWidget*, const QString&) { return QString(); };
    downloadReviewScore(&host, r, hooks);
    EXPECT_EQ(notices.size(), 1);
    hooks.askPath = [&](QWidget*, const QString&) { return dir.filePath("missing/dir/x.json"); };
    downloadReviewScore(&host, r, hooks);
    ASSERT_EQ(notices.size(), 2);
    EXPECT_EQ(notices[1], "Could not save the score JSON. Try again or choose another folder.");
    EXPECT_EQ(CaptureLog::instance().snapshot().front().event, QStringLiteral("review.score_json.failed"));
}

TEST(ReviewScoreTrace, DialogBodyTitlesAndChips) {
    ReviewScoreResult r;
    r.policyId = "p";
    r.scoredWeight = 54.6;
    r.configuredWeight = 100;
    r.pillars = {{ReviewScorePillar::meaning, 80},
                 {ReviewScorePillar::native, std::nullopt},
                 {ReviewScorePillar::clarity, 61}};
    r.metrics = {trace(ReviewMetricId::pronunciation, ReviewMetricStatus::informational, 71.6),
                 trace(ReviewMetricId::readingAccuracy, ReviewMetricStatus::unavailable, 90)};
    std::unique_ptr<QWidget> body(buildReviewScoreTrace(r, {}));
    const QStringList texts = testing_support::textsUnder(body.get());
    EXPECT_TRUE(texts.contains("Overall · —")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("Meaning 80 · Native — · Clarity 61"));
    EXPECT_TRUE(texts.contains("55 of 100 configured weight had reliable evidence."));
    EXPECT_TRUE(texts.contains("Feedback only · not in Overall"));
    EXPECT_TRUE(texts.contains("Not scored · insufficient evidence"));
    EXPECT_NE(body->findChild<QWidget*>("review-score-download-json"), nullptr);

    int opened = 0;
    ReviewScoreBreakdown row({r, {}, [&](const ReviewScoreResult&) { ++opened; }});
    auto* chip = row.findChild<QWidget*>("review-score-chip-pronunciation");
    ASSERT_NE(chip, nullptr);
    ASSERT_NE(row.findChild<QWidget*>("review-score-chip-reading_accuracy"), nullptr);
    EXPECT_TRUE(chip->toolTip().startsWith("Pronunciation. "));
    QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_EQ(opened, 1);
}

TEST(ReviewScoreBuilderView, DerivesOncePerInputsAndNothingWithoutPolicy) {
    auto transcript = std::make_shared<DetailTranscript>();
    transcript->words = {"a", "b"};
    transcript->wordScores = {80, 90};
    int builds = 0;
    std::optional<ReviewScoreResult> seen;
    const auto build = [&](QWidget*, const std::optional<ReviewScoreResult>& r) -> QWidget* {
        ++builds;
        seen = r;
        return nullptr;
    };
    int loads = 0;
    ReviewScoreBuilder b({transcript, "en", std::nullopt, 70}, build, nullptr, [&] {
        ++loads;
        return bundledReviewScorePolicy();
    });
    ASSERT_TRUE(seen.has_value()) << "the bundled policy should load";
    EXPECT_EQ(b.derivations(), 1);
    b.setInputs({transcript, "en", std::nullopt, 70});
    EXPECT_EQ(b.derivations(), 1);
    auto changed = std::make_shared<DetailTranscript>(*transcript);
    changed->wordScores = {40, 90};
    b.setInputs({changed, "en", std::nullopt, 70});
    EXPECT_EQ(b.derivations(), 2);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(builds, 3);

    ReviewScoreBuilder none(
        {transcript, "en", std::nullopt, 70}, build, nullptr,
        []() -> std::shared_ptr<const ReviewScorePolicyCatalog> { throw std::runtime_error("x"); });
    EXPECT_FALSE(seen.has_value());
    EXPECT_FALSE(none.result().has_value());
}

}  // namespace
}  // namespace tarvello::app
