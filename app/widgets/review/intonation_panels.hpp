#pragma once

// The review panels about melody: the take's intonation panel (word marks or a contour
// chart, the movement at the end of the take and what the prompt leads one to expect), the
// Mandarin tone observation with one card per syllable, and the cards with which the learner
// picks an intonation notation.

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include "data/display_modes/display_modes.hpp"
#include "data/prosody/melody/take_prosody.hpp"
#include "data/prosody/records/phoneme_alignment.hpp"
#include "tone/tone_analysis.hpp"

namespace tarvello::app {

struct IntonationPanelConfig {
    QList<double> f0Hz;
    int hopMs = 10;
    std::optional<ProsodyAnalysis> analysis;
    QStringList words;
    QList<PhonemeAlignment> alignments;
    IntonationDisplayMode mode = IntonationDisplayMode::off;
};

// "intonation-panel-off", "intonation-panel-unavailable" or "intonation-panel-chart"; the
// layout is compact below 480 wide.
class IntonationPanel final : public QWidget {
  public:
    explicit IntonationPanel(IntonationPanelConfig config, QWidget* parent = nullptr);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent*) override;

  private:
    void rebuild(bool compact);
    IntonationPanelConfig config_;
    QWidget* body_ = nullptr;
    std::optional<bool> compact_;
};

// One card per syllable: marked pinyin, characters, the tone's reference label, the sandhi
// note and the learner's pitch over the syllable; or why tones cannot be shown.
class ToneObservePanel final : public QWidget {
  public:
    explicit ToneObservePanel(std::optional<ToneAnalysis> analysis, QWidget* parent = nullptr);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
};

// A switch and one card per notation with a small preview; "review-view-intonation-control".
class IntonationDisplayCards final : public QWidget {
  public:
    IntonationDisplayCards(IntonationDisplayMode current,
                           std::function<void(IntonationDisplayMode)> onChanged, bool showHeader,
                           QWidget* parent = nullptr);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
};

}  // namespace tarvello::app
