#pragma once

// The live microphone level: `Waveform`, a strip of bars that scrolls the recent
// levels from right to left, `LevelMeter`, a 32-bar history that turns from accent
// to amber to red along the meter, and `RecDot`, a pulsing red dot beside "REC".

#include "util/core/clock.hpp"
#include "util/core/notifier.hpp"

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <optional>
#include <vector>

namespace tarvello::viz {

// Moves every level one place towards the start and appends `level` clamped to
// 0..1 (not a number counts as 0); an empty history stays empty.
void pushLevel(std::vector<double>& history, double level);

// The bars of the strip: n bars with gaps of 2, centred vertically; the newest level
// is the right-most bar.
std::vector<QRectF> liveWaveformBars(const std::vector<double>& history, int barCount, double width,
                                     double height);

struct MeterBar {
    QRectF rect;
    int colour = 0;  // 0 accent, 1 warning, 2 danger
    double opacity = 1;
};
// The meter's 32 bars standing on the bottom edge; the newest level is bar 31.
std::vector<MeterBar> levelMeterBars(const std::vector<double>& history, double width, double height);

struct WaveformConfig {
    int barCount = 28;
    double height = 36;
    std::optional<QColor> color;  // default: the scheme's on-surface colour
};

class Waveform final : public QWidget {
    Q_OBJECT
  public:
    Waveform(WaveformConfig config, app::Notifier<double>& level, QWidget* parent = nullptr);
    // A rebuild with new inputs: another level source is listened to instead, another
    // bar count clears the history.
    void setInputs(WaveformConfig config, app::Notifier<double>& level);
    const std::vector<double>& history() const { return history_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    void listen(app::Notifier<double>& level);
    WaveformConfig config_;
    app::Notifier<double>* level_ = nullptr;
    std::vector<double> history_;
    app::Subscription sub_;
};

class LevelMeter final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kBars = 32;
    explicit LevelMeter(app::Notifier<double>& level, QWidget* parent = nullptr);
    const std::vector<double>& history() const { return history_; }
    QSize sizeHint() const override { return {240, 42}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    std::vector<double> history_;
    app::Subscription sub_;
};

class RecDot final : public QWidget {
    Q_OBJECT
  public:
    explicit RecDot(QString label = QStringLiteral("REC"), double dotSize = 10, QWidget* parent = nullptr,
                    app::Clock& clock = app::Clock::system());
    // The dot's opacity now: 45 % to 100 %, eased, forward and back every 900 ms.
    double dotOpacity() const;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString label_;
    double dotSize_;
    app::Clock& clock_;
    std::int64_t startMs_;
    app::Subscription ticker_;
};

}  // namespace tarvello::viz
