#pragma once

// A captioned lane: an upper-case title (with an optional control at its right
// end) over one waveform review given the lane's review parameters unchanged.

#include "tv_viz/viz/waveform_review.hpp"

#include <QWidget>

namespace tarvello::app {
class TvText;
}

namespace tarvello::viz {

class CompactWaveformLane final : public QWidget {
    Q_OBJECT
  public:
    CompactWaveformLane(QString title, WaveformReviewConfig review, QWidget* trailing = nullptr,
                        QWidget* parent = nullptr, app::Clock& clock = app::Clock::system());
    WaveformReview* review() const { return review_; }
    QString titleText() const;

  private:
    app::TvText* title_;
    WaveformReview* review_;
};

}  // namespace tarvello::viz
