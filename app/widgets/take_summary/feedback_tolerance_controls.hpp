#pragma once
// The views around the feedback tolerance: the picker, the small indicator of the tolerance in
// force, and the score card after a learner's first take.

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "data/display_modes/display_modes.hpp"
#include "engine/scoring/pronunciation_score_band.hpp"
#include "widgets/settings/segmented.hpp"

namespace tarvello::app {

class AppLocalizations;

struct FeedbackToleranceTexts {
    QString label, hint, tooltip;
};
FeedbackToleranceTexts feedbackToleranceTexts(const AppLocalizations& texts, FeedbackTolerance tolerance);

// Strict, balanced, relaxed as segments with a hint line each ("feedback-tolerance-control").
class FeedbackToleranceControl final : public QWidget {
  public:
    struct Config {
        FeedbackTolerance tolerance = FeedbackTolerance::balanced;
        std::function<void(FeedbackTolerance)> onChanged;
        bool stacked = false;
    };
    explicit FeedbackToleranceControl(Config config, QWidget* parent = nullptr);
    Segmented<FeedbackTolerance>* segments() const { return segments_; }

  private:
    Config config_;
    Segmented<FeedbackTolerance>* segments_;
};

// One icon that names the tolerance in force in its tooltip and accessibility label.
class FeedbackToleranceIndicator final : public QWidget {
  public:
    struct Config {
        FeedbackTolerance tolerance = FeedbackTolerance::balanced;
        std::optional<QRgb> iconColour;  // the muted text colour when none
        bool compact = false;
    };
    explicit FeedbackToleranceIndicator(Config config, QWidget* parent = nullptr);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

  private:
    Config config_;
};

struct FirstTakeBandStyle {
    QRgb fill, ink;
    bool operator==(const FirstTakeBandStyle&) const = default;
};
FirstTakeBandStyle firstTakeBandStyle(PronunciationScoreBand band);
QString firstTakeSentence(const AppLocalizations& texts, PronunciationScoreBand band);

// The large score card of a first take ("first-take-score-chip").
class FirstTakeScoreChip final : public QWidget {
  public:
    FirstTakeScoreChip(std::optional<int> score, PronunciationScoreThresholds thresholds,
                       QWidget* parent = nullptr);
    PronunciationScoreBand band() const { return band_; }
    QString sentence() const { return sentence_; }
    QString scoreText() const { return scoreText_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    PronunciationScoreBand band_;
    QString sentence_;
    QString scoreText_;
};

}  // namespace tarvello::app
