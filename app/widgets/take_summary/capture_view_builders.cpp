#include "widgets/take_summary/capture_view_builders.hpp"

#include "engine/scoring/tolerance_sentence_scorer.hpp"
#include "engine/takes/tone_analysis_json.hpp"
#include "l10n/localization.hpp"
#include "reading_aid/reading_aid.hpp"
#include "services/settings/settings_store.hpp"
#include "widgets/settings/segmented.hpp"

#include <QEvent>
#include <QVBoxLayout>

#include <set>

namespace tarvello::app {

SentenceScore remeasureSentenceScore(const SentenceScore& score, const QString& languageCode,
                                     FeedbackTolerance tolerance) {
    const SentencePracticeScorer scorer = sentenceScorerForTolerance(languageCode.toStdString(), tolerance);
    std::set<std::string> focus;
    for (const SentenceWordScore& w : score.words)
        if (w.isFocus) focus.insert(w.word);
    return scorer.score(score.analysis, focus);
}

WaveformPresentationBuilder::WaveformPresentationBuilder(SettingsStore* settings, Builder builder,
                                                         QWidget* parent)
    : PreferenceBuiltView(parent), settings_(settings), builder_(std::move(builder)) {
    setObjectName(QStringLiteral("waveform-presentation"));
    if (settings_) sub_ = settings_->waveformDetailedView.listen([this](const bool&) { rebuild(); });
    rebuild();
}

viz::WaveformPresentation WaveformPresentationBuilder::presentation() const {
    return settings_ && settings_->waveformDetailedView.value() ? viz::WaveformPresentation::detailed
                                                                : viz::WaveformPresentation::simple;
}

void WaveformPresentationBuilder::rebuild() {
    replaceChild(builder_ ? builder_(this, presentation()) : nullptr);
}

IntonationModeBuilder::IntonationModeBuilder(SettingsStore* settings, Builder builder, QWidget* parent)
    : PreferenceBuiltView(parent), settings_(settings), builder_(std::move(builder)) {
    setObjectName(QStringLiteral("intonation-mode"));
    if (settings_)
        sub_ = settings_->intonationDisplayMode.listen([this](const IntonationDisplayMode&) { rebuild(); });
    rebuild();
}

IntonationDisplayMode IntonationModeBuilder::mode() const {
    return settings_ ? settings_->intonationDisplayMode.value() : IntonationDisplayMode::stylized;
}

void IntonationModeBuilder::rebuild() {
    replaceChild(builder_ ? builder_(this, mode()) : nullptr);
}

SensitivityAwareSentenceScore::SensitivityAwareSentenceScore(SettingsStore* settings, SentenceScore score,
                                                             QString languageCode, Builder builder,
                                                             QWidget* parent)
    : PreferenceBuiltView(parent),
      settings_(settings),
      score_(std::move(score)),
      language_(std::move(languageCode)),
      builder_(std::move(builder)) {
    setObjectName(QStringLiteral("sentence-score"));
    if (settings_)
        sub_ = settings_->feedbackTolerance.listen([this](const FeedbackTolerance&) { rebuild(); });
    rebuild();
}

void SensitivityAwareSentenceScore::rebuild() {
    shown_ =
        settings_ ? remeasureSentenceScore(score_, language_, settings_->feedbackTolerance.value()) : score_;
    replaceChild(builder_ ? builder_(this, shown_) : nullptr);
}

}  // namespace tarvello::app
