#pragma once

// Three small marks of the practice screens: the green pill of a practised item, the dots of
// where the learner stands in a session (a "3/15" count past 12 items), and the bars that
// compare measured sound durations, each ending in the band of the edges' uncertainty.

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace tarvello::app {

class PracticedMark final : public QWidget {
  public:
    explicit PracticedMark(bool showLabel, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    bool showLabel_;
};

class PracticeProgressDots final : public QWidget {
  public:
    // More items than this show as a count.
    static constexpr int kMaxDots = 12;
    PracticeProgressDots(int count, int current, QWidget* parent = nullptr);
    void setProgress(int count, int current);
    // "3/15" past 12 items, else empty.
    QString countText() const;
    // The dots drawn (none when the count is shown).
    int dotCount() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    int count_;
    int current_;
};

struct LengthDurationBar {
    QString label;
    int durationMs = 0;
    bool isCurrent = false;
    bool operator==(const LengthDurationBar&) const = default;
};

// Where one bar's layers fall on a track `trackWidth` wide under a scale of `scaleMs`.
struct LengthBarGeometry {
    double barEnd = 0;     // 2 .. width
    double bandStart = 0;  // max(end − e, 0)
    double bandWidth = 0;  // 2e, cut at the track's end
    bool operator==(const LengthBarGeometry&) const = default;
};
// The longest duration plus the tolerance, at least 1 ms.
int lengthBarsScaleMs(const std::vector<LengthDurationBar>& bars, int edgeToleranceMs);
LengthBarGeometry lengthBarGeometry(int durationMs, int edgeToleranceMs, int scaleMs, double trackWidth);

class LengthDurationBars final : public QWidget {
  public:
    struct Config {
        std::vector<LengthDurationBar> bars;
        int edgeToleranceMs = 80;
        std::function<QString(int ms)> format;  // the bare number when none
    };
    explicit LengthDurationBars(Config config, QWidget* parent = nullptr);
    const Config& config() const { return config_; }
    int scaleMs() const { return lengthBarsScaleMs(config_.bars, config_.edgeToleranceMs); }

  private:
    Config config_;
};

}  // namespace tarvello::app
