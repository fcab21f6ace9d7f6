#pragma once

// The small bar waveform under a word history entry: the word's slice of an earlier take, or a
// practice take's whole file, cut from the file's cached display envelope by fractions of its
// duration and renormalised on its own, painted as thin rounded bars whose number follows the
// width. It neither plays nor reacts to taps.

#include <QColor>
#include <QFuture>
#include <QWidget>

#include <chrono>
#include <optional>
#include <vector>

namespace tarvello::app {

// The display envelope of the file, or of the slice start..end of it (both needed); empty for
// only one bound, a zero duration or an empty slice.
QFuture<std::vector<double>> loadOccurrenceSlice(const QString& path,
                                                 std::optional<std::chrono::microseconds> start,
                                                 std::optional<std::chrono::microseconds> end);

struct OccurrenceMiniWaveformConfig {
    QString audioPath;
    std::optional<std::chrono::microseconds> start;
    std::optional<std::chrono::microseconds> end;
    QColor color;
};

class OccurrenceMiniWaveform final : public QWidget {
  public:
    static constexpr int kHeight = 32;
    static constexpr double kBarWidth = 1.5;
    static constexpr double kMinBarHeight = 2;

    explicit OccurrenceMiniWaveform(OccurrenceMiniWaveformConfig config, QWidget* parent = nullptr);

    // Loads again only for another path, start or end; a colour alone only repaints.
    void setConfig(OccurrenceMiniWaveformConfig config);
    const std::vector<double>& envelope() const { return envelope_; }
    int loadsStarted() const { return loads_; }
    // The values of `values` resampled to `count` (RMS per range, scaled to the largest).
    static std::vector<double> resample(const std::vector<double>& values, int count);
    // The bars a width draws: one per 3 px, at least 6.
    static int barCountFor(double width);
    QSize sizeHint() const override { return {160, kHeight}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void load();

    OccurrenceMiniWaveformConfig config_;
    std::vector<double> envelope_;
    int generation_ = 0;
    int loads_ = 0;
    bool loaded_ = false;
};

}  // namespace tarvello::app
