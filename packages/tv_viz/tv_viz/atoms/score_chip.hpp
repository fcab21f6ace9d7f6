#pragma once

// Small score atoms: `ScoreChip`, a score inside a thin ring coloured by its band;
// `MiniRing`, a progress ring whose arc is the score; `Phoneme`, a symbol on a tile
// coloured by its verdict. The score bands come from the caller's two thresholds.

#include <QRgb>
#include <QString>
#include <QWidget>

#include <optional>

namespace tarvello::viz {

struct RingPalette {
    QRgb ring;
    QRgb ink;
    bool operator==(const RingPalette&) const = default;
};

RingPalette scoreRingFor(std::optional<int> score, bool dark, int goodThreshold, int nearThreshold);
// The arc colour of the mini ring.
QRgb miniRingColor(int score, int goodThreshold, int nearThreshold);
// The mini ring's sweep in radians, clockwise from the top.
double miniRingSweep(int score);

struct ScoreChipConfig {
    std::optional<int> score;
    double size = 48;
    int goodThreshold = 80;
    int nearThreshold = 60;
    std::optional<QString> tooltip;
};

class ScoreChip final : public QWidget {
    Q_OBJECT
  public:
    explicit ScoreChip(ScoreChipConfig config, QWidget* parent = nullptr);
    QString text() const;
    RingPalette palette() const;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    ScoreChipConfig config_;
};

struct MiniRingConfig {
    std::optional<int> score;
    double size = 32;
    int goodThreshold = 80;
    int nearThreshold = 60;
};

class MiniRing final : public QWidget {
    Q_OBJECT
  public:
    explicit MiniRing(MiniRingConfig config, QWidget* parent = nullptr);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    MiniRingConfig config_;
};

enum class PhonemeKind { ok, near, off, muted };

struct PhonemePalette {
    QRgb fill, border, ink;
    bool operator==(const PhonemePalette&) const = default;
};
PhonemePalette phonemePaletteFor(PhonemeKind kind);

class Phoneme final : public QWidget {
    Q_OBJECT
  public:
    Phoneme(QString symbol, PhonemeKind kind, double size = 28, QWidget* parent = nullptr);
    // The symbol's point size after scaling it down (never up) to fit the tile.
    double fittedTextSize() const;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString symbol_;
    PhonemeKind kind_;
    double size_;
};

}  // namespace tarvello::viz
