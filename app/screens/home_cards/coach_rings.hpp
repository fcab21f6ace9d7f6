#pragma once
// Today's three activity rings (voice, range, aim) drawn as concentric arcs around the day's
// total, with the legend that hover shows and a tap pins. The rings grow in once when they first
// appear; later changes of the day only repaint them.

#include <QList>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

#include "services/activity/daily_activity.hpp"

namespace tarvello::app {

inline constexpr QRgb kRingColors[3] = {0xFF16D488, 0xFF5B8CFF, 0xFFB58200};
inline constexpr QRgb kRingTrack = 0xFFD9D5C9;
inline constexpr QRgb kGold = 0xFFB58200;
inline constexpr int kCoachRingsSide = 132;

struct CoachRingsPainter {
    QList<double> values;  // the rings' fill in ring order, each clamped to 0..1 when drawn
    std::optional<int> hovered;

    static double radius(int ring, QSizeF size);
    static double stroke(int ring, std::optional<int> hovered);
    void paint(QPainter& painter, QSizeF size) const;
    bool shouldRepaint(const CoachRingsPainter& old) const {
        return values != old.values || hovered != old.hovered;
    }
};

// The ring under a point given as its offset from the centre of the 132-pixel square; the outer
// ring is checked first, so a point between two rings belongs to the outer one.
std::optional<int> coachRingAt(QPointF offsetFromCentre);

class RingLegendOverlay;

class CoachRings final : public QWidget {
  public:
    explicit CoachRings(const DailyActivity& activity, QWidget* parent = nullptr);
    ~CoachRings() override;

    void setActivity(const DailyActivity& activity);
    const DailyActivity& activity() const { return activity_; }

    std::optional<int> hovered() const { return hovered_; }
    bool pinned() const { return pinned_; }
    bool legendShown() const;
    RingLegendOverlay* legend() const { return legend_; }
    // The entry animation's value (1 once it has run).
    double entry() const { return t_; }
    void finishEntry();
    CoachRingsPainter painter() const;
    QString semanticLabel() const;
    QWidget* total() const { return total_; }

    QSize sizeHint() const override { return {kCoachRingsSide, kCoachRingsSide}; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void changeEvent(QEvent*) override;
    void moveEvent(QMoveEvent*) override;
    void showEvent(QShowEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::optional<int> ringAtPoint(QPointF pos) const;
    void setHovered(std::optional<int> ring);
    void syncLegend();
    void closeLegend();
    void placeLegend();
    void syncTexts();

    DailyActivity activity_;
    bool namePending_ = false;  // built outside the window: named once shown there
    std::optional<int> hovered_;
    bool pinned_ = false;
    double t_ = 0;
    QVariantAnimation entry_;
    QWidget* total_;
    QPointer<RingLegendOverlay> legend_;
    quint64 lastPress_ = 0;
};

// One row of the legend: the ring's dot, label, value and hint.
class LegendRow final : public QWidget {
  public:
    struct Config {
        QRgb color = 0;
        ActivityRing ring;
        bool highlighted = false;
        bool anyHovered = false;
        bool operator==(const Config&) const = default;
    };
    explicit LegendRow(Config config, QWidget* parent = nullptr);
    void setConfig(Config config);
    const Config& config() const { return config_; }
    // While the ring is open its dot has a faint ring-coloured border.
    bool dotBordered() const { return config_.ring.value < config_.ring.goal; }
    double rowOpacity() const { return !config_.anyHovered || config_.highlighted ? 1.0 : 0.55; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    Config config_;
    class TvText* label_;
    class TvText* value_;
    class TvText* hint_;
};

// The legend card, laid over the window 8 pixels below the rings' bottom-left corner.
class RingLegendOverlay final : public QWidget {
  public:
    explicit RingLegendOverlay(QWidget* window);
    void setState(const DailyActivity& activity, std::optional<int> hovered);
    LegendRow* row(int ring) const { return rows_[ring]; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    class TvText* heading_;
    LegendRow* rows_[3];
};

}  // namespace tarvello::app
