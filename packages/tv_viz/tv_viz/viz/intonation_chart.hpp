#pragma once

// The pitch of one take as a line over time inside a fixed band of semitones: three
// dashed guides with "HIGH", "MID" and "LOW", an optional voicing band behind the
// line and optional word labels under it. No state, no interaction.

#include <QPolygonF>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace tarvello::viz {

struct F0Sample {
    double t = 0;                     // fraction of the take
    std::optional<double> semitones;  // none: no pitch in this frame
    bool operator==(const F0Sample&) const = default;
};

struct F0Label {
    QString text;
    double position = 0;  // fraction of the take the label is centred on
    bool emphasised = false;
    bool operator==(const F0Label&) const = default;
};

struct IntonationChartConfig {
    std::vector<F0Sample> samples;
    std::optional<std::vector<F0Label>> labels;
    std::vector<double> envelope;
    double height = 200;
    double semitoneRange = 14;
    bool compact = false;
    bool operator==(const IntonationChartConfig&) const = default;
};

// The plot's frame on a canvas of `width` × `height`.
struct IntonationChartGeometry {
    double right, top, bottom, middle, plotHeight, range;
    IntonationChartGeometry(double width, double height, double semitoneRange, bool compact);
    double xOf(double t) const;
    // Values beyond the band are pinned to its edge.
    double yOf(double semitones) const;
};

// One stroke per voiced run; an unvoiced sample ends the open stroke.
std::vector<QPolygonF> intonationContourRuns(const std::vector<F0Sample>& samples,
                                             const IntonationChartGeometry& g);
// The closed outline of the voicing band (empty for fewer than two values).
QPolygonF intonationEnvelopeOutline(const std::vector<double>& envelope, const IntonationChartGeometry& g);

inline const QString kNoPitchText = QStringLiteral("Pitch data not available for this take.");

class IntonationChart final : public QWidget {
    Q_OBJECT
  public:
    explicit IntonationChart(IntonationChartConfig config, QWidget* parent = nullptr);
    void setConfig(IntonationChartConfig config);
    const IntonationChartConfig& config() const { return config_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    IntonationChartConfig config_;
};

}  // namespace tarvello::viz
