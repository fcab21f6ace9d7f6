#pragma once

// The loudness envelope of a stored take as a row of thin rounded bars on the
// middle line, and the strip of the take history that resamples the envelope to one
// value per bar.

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <vector>

namespace tarvello::viz {

// n root-mean-square buckets over the values, normalised so the loudest is 1; the
// values themselves when n equals their count; empty for no values or n < 1.
std::vector<double> resampleEnvelope(const std::vector<double>& values, int n);

// The bars of the painter: the first at the left edge and, when they fit, the last
// at the right edge; a silent bar is still 2 high.
std::vector<QRectF> historyBarRects(const std::vector<double>& amplitudes, double width, double height,
                                    double barWidth = 1.5);

// The history strip, 24 high: max(8, width / 3) bars of the take's envelope.
class WaveformBars final : public QWidget {
    Q_OBJECT
  public:
    explicit WaveformBars(std::vector<double> envelope, QWidget* parent = nullptr);
    // The values drawn at `width` (320 when unbounded).
    std::vector<double> barsFor(double width) const;
    QSize sizeHint() const override { return {320, 24}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    std::vector<double> envelope_;
};

}  // namespace tarvello::viz
