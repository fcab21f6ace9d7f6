#pragma once

// Small views that show what depends on one learner preference without their callers wiring
// the settings: each listens to its one preference, builds its caller's view again when it
// changes, and without a settings store uses a fixed value.

#include "data/display_modes/display_modes.hpp"
#include "engine/scoring/feedback_profile.hpp"
#include "engine/scoring/sentence_practice_scorer.hpp"
#include "tv_viz/viz/waveform_source.hpp"
#include "util/core/notifier.hpp"
#include "widgets/take_summary/preference_views.hpp"

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace tarvello::app {

class SettingsStore;

// The sentence score of the same take under another tolerance: the stored analysis scored again
// with the language's thresholds and near-equivalence for it, keeping the score's focus words.
SentenceScore remeasureSentenceScore(const SentenceScore& score, const QString& languageCode,
                                     FeedbackTolerance tolerance);

// `settings.waveformDetailedView`: detailed when on, simple when off; simple without settings.
class WaveformPresentationBuilder final : public PreferenceBuiltView {
  public:
    using Builder = std::function<QWidget*(QWidget* parent, viz::WaveformPresentation presentation)>;
    WaveformPresentationBuilder(SettingsStore* settings, Builder builder, QWidget* parent = nullptr);
    viz::WaveformPresentation presentation() const;

  private:
    void rebuild();
    SettingsStore* settings_;
    Builder builder_;
    Subscription sub_;
};

// `settings.intonationDisplayMode`; stylized without settings.
class IntonationModeBuilder final : public PreferenceBuiltView {
  public:
    using Builder = std::function<QWidget*(QWidget* parent, IntonationDisplayMode mode)>;
    IntonationModeBuilder(SettingsStore* settings, Builder builder, QWidget* parent = nullptr);
    IntonationDisplayMode mode() const;

  private:
    void rebuild();
    SettingsStore* settings_;
    Builder builder_;
    Subscription sub_;
};

// A sentence result re-measured under `settings.feedbackTolerance`; unchanged without settings.
class SensitivityAwareSentenceScore final : public PreferenceBuiltView {
  public:
    using Builder = std::function<QWidget*(QWidget* parent, const SentenceScore& score)>;
    SensitivityAwareSentenceScore(SettingsStore* settings, SentenceScore score, QString languageCode,
                                  Builder builder, QWidget* parent = nullptr);
    const SentenceScore& shownScore() const { return shown_; }

  private:
    void rebuild();
    SettingsStore* settings_;
    SentenceScore score_, shown_;
    QString language_;
    Builder builder_;
    Subscription sub_;
};

}  // namespace tarvello::app
