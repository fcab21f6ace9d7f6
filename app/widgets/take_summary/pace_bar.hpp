#pragma once

// Speaking pace against its target: the 60..220 wpm scale with the 110..160 target band and
// the learner's mark (`PaceScale`), and the labelled bar around it with the value and a word
// for how far off the pace is (`PaceBar`).

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace tarvello::app {

class AppLocalizations;

// The left edge of the pace marker on a scale `width` wide: 60..220 wpm across the width,
// never past either end.
double paceMarkerX(int wpm, double width, double markerWidth);
// The target band (110..160 wpm) of a scale `width` wide.
inline double paceBandStart(double width) {
    return 0.3125 * width;
}
inline double paceBandEnd(double width) {
    return 0.625 * width;
}

// The 60..220 wpm track with the 110..160 target band and a marker at the pace.
class PaceScale final : public QWidget {
  public:
    struct Config {
        std::optional<int> wpm;
        std::optional<int> paceScore;
        double height = 10;
        double track = 6;
        double marker = 2;
        bool operator==(const Config&) const = default;
    };
    explicit PaceScale(Config config, QWidget* parent = nullptr);
    void setConfig(Config config);
    // The marker's box at the current width; none without a pace.
    std::optional<QRectF> markerRect() const;
    QRgb markerColor() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    Config config_;
};

// "too slow" below 90, "a bit slow" to 109, "on target" to 160, "a bit fast" to 180, "too
// fast" above; "target 110–160" without a pace.
QString paceCaption(const AppLocalizations& t, std::optional<int> wpm);

// "Pace" and the value (clamped to the scale, coloured by the pace score), the scale, and
// "60", the caption and "220" under it.
class PaceBar final : public QWidget {
  public:
    struct Config {
        std::optional<QString> tooltip;
        std::optional<int> wpm;
        std::optional<int> paceScore;
        QString valueKey = QStringLiteral("pace-bar-value");  // the value label's name
        bool operator==(const Config&) const = default;
    };
    explicit PaceBar(Config config, QWidget* parent = nullptr);
    QString valueText() const;
    QString captionText() const;
    QRgb valueColor() const;

  private:
    Config config_;
    QLabel* value_;
    QLabel* caption_;
};

}  // namespace tarvello::app
