#pragma once

// A take's phonemes as a stylised waveform in a card: rounded bars whose heights
// follow each phoneme's synthetic envelope, coloured by verdict, with the symbols
// underneath, the expected phoneme under every wrong one, word-start lines and a
// faint tint over wrong and near-miss phonemes. Needs no audio.

#include "tv_viz/viz/phoneme_amplitude.hpp"
#include "tv_viz/viz/waveform_source.hpp"

#include <QRectF>
#include <QWidget>

#include <vector>

namespace tarvello::viz {

struct PhoWaveConfig {
    std::vector<PhoSeg> segments;
    double height = 110;
    int barCount = 90;
    bool showLabels = true;
    bool operator==(const PhoWaveConfig&) const = default;
};

struct PhoWaveBar {
    QRectF rect;
    PhonemeWaveClass cls = PhonemeWaveClass::silence;
    double amplitude = 0;
    PhoSegKind kind = PhoSegKind::muted;
    bool dash = false;  // a silence bar: a flat dash on the centre line
};

// The bars of a wave `width` wide whose drawing is `height` high.
std::vector<PhoWaveBar> phoWaveBars(const std::vector<PhoSeg>& segments, int barCount, double width,
                                    double height);

class PhoWave final : public QWidget {
    Q_OBJECT
  public:
    explicit PhoWave(PhoWaveConfig config, QWidget* parent = nullptr);
    void setConfig(PhoWaveConfig config);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    PhoWaveConfig config_;
};

}  // namespace tarvello::viz
