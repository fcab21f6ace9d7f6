#pragma once
// The pure geometry and painting of the curriculum views: the staggered pop-in of a path's
// nodes, the layout of one unit's winding segment, the dotted trails with their progress stroke
// (the path's vertical one and the continue card's horizontal one), the bubble's arrow, the
// session ring, and the continue card's window of steps and its zig-zag. Every painter repaints
// only when one of its inputs differs.

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRgb>
#include <QSizeF>
#include <optional>

#include "services/curriculum/curriculum_path.hpp"

class QPainter;

namespace tarvello::app {

// Overshooting ease-out (ease-out-back) and the symmetric ease-in-out of the animations.
double easeOutBack(double t);
double easeInOut(double t);

// One animation for the whole path: step i pops in over [begin, end] of the controller's run.
struct PopInStagger {
    static constexpr int kStepMs = 60;
    static constexpr int kNodeMs = 280;
    int durationMs = kNodeMs;
    QList<std::pair<double, double>> intervals;

    static PopInStagger forSteps(int steps);
    // The eased entrance (scale) of step `index` at controller value `t` (0 … 1).
    double valueAt(int index, double t) const;
    // The milliseconds at which step `index` starts to appear.
    double startMsOf(int index) const;
};

// The node centres, trail progress and height of one unit's segment at a width.
struct UnitSegmentLayout {
    static constexpr double kRowSpacing = 112;
    static constexpr double kFirstRow = 56;
    static constexpr double kNodeExtent = 44;
    static constexpr double kBubbleGap = 76;
    static constexpr double kNodeHalfWidth = 52;

    bool empty = true;
    double amplitude = 0;
    QList<QPointF> centres;
    int progressIndex = -1;  // the last step that is not locked; −1 when the first is locked
    int selectedIndex = -1;
    double height = 0;

    static UnitSegmentLayout compute(const CurriculumUnit& unit, int stepOffset, double width,
                                     const std::optional<QString>& selectedId, double bubbleReserve);
};

// The segments between consecutive points as cubic curves, each its own contour.
enum class TrailBend { vertical, horizontal };
QList<QPainterPath> trailCurves(const QList<QPointF>& points, TrailBend bend);

// A dotted trail with a gradient stroke over its first `completed` segments.
struct TrailPainter {
    QList<QPointF> points;
    int completed = -1;
    QRgb dotColor = 0;
    TrailBend bend = TrailBend::vertical;

    // The path's trail (dots 2.4 every 18, stroke 6, top-to-bottom gradient) and the card's
    // (dots 2 every 14, stroke 5, left-to-right gradient).
    static TrailPainter path(QList<QPointF> points, int completed, QRgb dotColor);
    static TrailPainter mini(QList<QPointF> points, int completed, QRgb dotColor);

    QList<QPointF> dotCentres() const;
    // The stroked length: the first `completed` curves (all of them when it exceeds them).
    double progressLength() const;
    void paint(QPainter& painter, QSizeF size) const;
    bool shouldRepaint(const TrailPainter& old) const;
    bool operator==(const TrailPainter&) const = default;
};

// The triangle under the bubble's arrow and its two slanted sides.
struct BubbleArrowPainter {
    QRgb fill = 0;
    QRgb edge = 0;
    void paint(QPainter& painter, QSizeF size) const;
    bool shouldRepaint(const BubbleArrowPainter& old) const { return fill != old.fill || edge != old.edge; }
};

// The left edge of the bubble's 20-wide arrow for a node centre and a bubble width.
double bubbleArrowLeft(double arrowDx, double bubbleWidth);

// One arc per planned session from twelve o'clock, clockwise, 0.16 rad apart.
struct SessionRingPainter {
    int sessions = 0;
    int done = 0;
    QRgb doneColor = 0xFF0E8A5A;
    QRgb pendingColor = 0;
    double strokeWidth = 4;

    struct Arc {
        double startRad;
        double sweepRad;
        bool done;
        bool operator==(const Arc&) const = default;
    };
    QList<Arc> arcs() const;
    void paint(QPainter& painter, QSizeF size) const;
    bool shouldRepaint(const SessionRingPainter& old) const;
};

// The continue card's steps: the points of up to four steps around the current one.
struct TrailWindow {
    int start = 0;
    int end = 0;  // exclusive
    bool operator==(const TrailWindow&) const = default;
};
// Around `index` of `count` points; empty for an index that is not there.
TrailWindow visibleTrailWindow(int count, int index);
// Point i's centre in a slot of width / n: zig-zag between 32.5 and 68.5.
QList<QPointF> miniTrailCentres(int count, double width);

}  // namespace tarvello::app
