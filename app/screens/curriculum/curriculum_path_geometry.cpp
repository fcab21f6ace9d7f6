/*
 * Computes where path steps, trail curves, dots, progress strokes and session rings go, and paints
 * them. Step centres become cubic curves in two forms built from the same control points: a
 * QPainterPath for drawing a curve whole, and a sampled polyline for measuring it and cutting it
 * by length. The trail's bend picks the axis of the curves as well as their sizes and colours.
 */
#include "screens/curriculum/curriculum_path_geometry.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QtMath>

#include <cmath>

namespace tarvello::app {

// Runs from 0 to 1 but overshoots to about 1.1 near t = 0.58 before settling, so a scale fed from
// it briefly exceeds full size.
double easeOutBack(double t) {
    constexpr double c1 = 1.70158;
    constexpr double c3 = c1 + 1;
    const double u = t - 1;
    return 1 + c3 * u * u * u + c1 * u * u;
}

double easeInOut(double t) {
    return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
}

PopInStagger PopInStagger::forSteps(int steps) {
    PopInStagger s;
    s.durationMs = std::max(steps - 1, 0) * kStepMs + kNodeMs;
    // As a double, d keeps the divisions below fractional. For three steps the total is 2 *
    // kStepMs + kNodeMs, the second step starts at kStepMs / total and the last one ends at 1.
    const double d = s.durationMs;
    for (int i = 0; i < steps; ++i) {
        const double begin = std::clamp(kStepMs * i / d, 0.0, 1.0);
        const double end = std::clamp((kStepMs * i + kNodeMs) / d, begin, 1.0);
        s.intervals.append({begin, end});
    }
    return s;
}

double PopInStagger::valueAt(int index, double t) const {
    // An index without an interval counts as fully popped in, so its node is shown rather than
    // hidden.
    if (index < 0 || index >= intervals.size()) return 1;
    const auto [begin, end] = intervals[index];
    if (t <= begin) return 0;
    if (t >= end || end <= begin) return 1;
    return easeOutBack((t - begin) / (end - begin));
}

double PopInStagger::startMsOf(int index) const {
    if (index < 0 || index >= intervals.size()) return 0;
    return intervals[index].first * durationMs;
}

// The sine takes the values 0, 1, 0, -1 in turn, so nodes swing centre, right, centre, left.
// stepOffset shifts that phase so the pattern can run on across units: with offset 5 the first
// node is on the right. At width 400 the swing is at most 104, less if the node's half width and a
// margin of 8 would not fit.
UnitSegmentLayout UnitSegmentLayout::compute(const CurriculumUnit& unit, int stepOffset, double width,
                                             const std::optional<QString>& selectedId, double bubbleReserve) {
    UnitSegmentLayout l;
    const int n = static_cast<int>(unit.steps.size());
    if (n == 0 || !std::isfinite(width) || !(width > 0)) return l;
    l.empty = false;
    l.amplitude = std::max(0.0, std::min(width / 2 - kNodeHalfWidth - 8, 0.26 * width));
    for (int i = 0; i < n; ++i)
        l.centres.append(
            {width / 2 + l.amplitude * std::sin((i + stepOffset) * M_PI / 2), kRowSpacing * i + kFirstRow});
    // The last step that is not locked wins, even past a locked one: open, locked, open gives 2. A
    // locked first step leaves progressIndex at its default.
    if (unit.steps.first().state != CurriculumStepState::locked)
        for (int i = 0; i < n; ++i)
            if (unit.steps[i].state != CurriculumStepState::locked) l.progressIndex = i;
    if (selectedId)
        for (int i = 0; i < n; ++i)
            if (unit.steps[i].id == *selectedId) l.selectedIndex = i;
    l.height = kRowSpacing * (n - 1) + kFirstRow + kNodeExtent + 40;
    if (l.selectedIndex >= 0)
        l.height = std::max(l.height, l.centres[l.selectedIndex].y() + kBubbleGap + bubbleReserve);
    return l;
}

// The control points are shifted along the bend's axis only, so a curve leaves and enters its
// nodes along that axis. From (0,0) to (100,80) with a vertical bend they are (0,44) and (100,36).
// flatten() repeats these formulas and has to change with them.
QList<QPainterPath> trailCurves(const QList<QPointF>& points, TrailBend bend) {
    QList<QPainterPath> curves;
    for (int i = 1; i < points.size(); ++i) {
        const QPointF p = points[i - 1], q = points[i];
        QPainterPath c(p);
        if (bend == TrailBend::vertical) {
            const double dy = q.y() - p.y();
            c.cubicTo(QPointF(p.x(), p.y() + 0.55 * dy), QPointF(q.x(), q.y() - 0.55 * dy), q);
        } else {
            const double dx = q.x() - p.x();
            c.cubicTo(QPointF(p.x() + 0.55 * dx, p.y()), QPointF(q.x() - 0.55 * dx, q.y()), q);
        }
        curves.append(c);
    }
    return curves;
}

namespace {

// A cubic between consecutive points as a polyline with its running lengths: dots and the
// progress stroke are placed by arc length without Qt's iterative length search.
struct FlatCurve {
    QList<QPointF> points;
    QList<double> lengths;  // running length at each point
    double length() const { return lengths.isEmpty() ? 0 : lengths.last(); }
    // Finds the first sample at or beyond d and interpolates from the one before: with lengths 0,
    // 10, 20 and d = 14 that is sample 2 at t = 0.4. Holding the index at 1 or more keeps i - 1
    // valid for d = 0. Needs at least two points.
    QPointF at(double d) const {
        const auto it = std::lower_bound(lengths.begin(), lengths.end(), d);
        const qsizetype i = std::clamp<qsizetype>(it - lengths.begin(), 1, points.size() - 1);
        const double span = lengths[i] - lengths[i - 1];
        const double t = span > 0 ? (d - lengths[i - 1]) / span : 0;
        return points[i - 1] + (points[i] - points[i - 1]) * std::clamp(t, 0.0, 1.0);
    }
    QPolygonF upTo(double d) const {
        QPolygonF out;
        for (int i = 0; i < points.size() && lengths[i] <= d; ++i) out << points[i];
        if (d < length()) out << at(d);
        return out;
    }
};

FlatCurve flatten(QPointF p, QPointF q, TrailBend bend) {
    QPointF c1, c2;
    if (bend == TrailBend::vertical) {
        const double dy = q.y() - p.y();
        c1 = {p.x(), p.y() + 0.55 * dy};
        c2 = {q.x(), q.y() - 0.55 * dy};
    } else {
        const double dx = q.x() - p.x();
        c1 = {p.x() + 0.55 * dx, p.y()};
        c2 = {q.x() - 0.55 * dx, q.y()};
    }
    constexpr int kSamples = 48;
    FlatCurve f;
    f.points.reserve(kSamples + 1);
    f.lengths.reserve(kSamples + 1);
    double run = 0;
    for (int k = 0; k <= kSamples; ++k) {
        const double t = static_cast<double>(k) / kSamples, u = 1 - t;
        const QPointF pt = u * u * u * p + 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t * q;
        if (k > 0) {
            const QPointF d = pt - f.points.last();
            run += std::sqrt(d.x() * d.x() + d.y() * d.y());
        }
        f.points.append(pt);
        f.lengths.append(run);
    }
    return f;
}

QList<FlatCurve> flatCurves(const QList<QPointF>& points, TrailBend bend) {
    QList<FlatCurve> out;
    for (int i = 1; i < points.size(); ++i) out.append(flatten(points[i - 1], points[i], bend));
    return out;
}

struct TrailStyle {
    double dotRadius, dotSpacing, stroke;
    QRgb from, to;
};

TrailStyle styleOf(TrailBend bend) {
    if (bend == TrailBend::vertical) return {2.4, 18, 6, 0xFF16D488, 0xFF0E8A5A};
    return {2, 14, 5, 0xFF0E8A5A, 0xFF16D488};
}

}  // namespace

TrailPainter TrailPainter::path(QList<QPointF> points, int completed, QRgb dotColor) {
    return {std::move(points), completed, dotColor, TrailBend::vertical};
}

TrailPainter TrailPainter::mini(QList<QPointF> points, int completed, QRgb dotColor) {
    return {std::move(points), completed, dotColor, TrailBend::horizontal};
}

QList<QPointF> TrailPainter::dotCentres() const {
    QList<QPointF> dots;
    if (points.size() < 2) return dots;
    const double spacing = styleOf(bend).dotSpacing;
    for (const FlatCurve& c : flatCurves(points, bend)) {
        const double length = c.length();
        // Spacing restarts on each curve, so a dot falls on the node that begins it. A vertical
        // curve 50 long gets dots at 0, 18 and 36.
        for (double d = 0; d < length; d += spacing) dots.append(c.at(d));
    }
    return dots;
}

// completed counts curves, not points: with four points, 2 reaches the third node, and anything
// above 3 stops at the last curve.
double TrailPainter::progressLength() const {
    if (completed < 1 || points.size() < 2) return 0;
    const QList<FlatCurve> curves = flatCurves(points, bend);
    double total = 0;
    for (int i = 0; i < std::min<qsizetype>(completed, curves.size()); ++i) total += curves[i].length();
    return total;
}

void TrailPainter::paint(QPainter& p, QSizeF size) const {
    if (points.size() < 2) return;
    const TrailStyle style = styleOf(bend);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(dotColor));
    for (const QPointF& d : dotCentres()) p.drawEllipse(d, style.dotRadius, style.dotRadius);
    double left = progressLength();
    if (left > 0) {
        // Across the trail's own extent, so a taller box (an open bubble) leaves it as it was.
        double lo = points.first().y(), hi = lo, left0 = points.first().x(), right0 = left0;
        for (const QPointF& pt : points) {
            lo = std::min(lo, pt.y());
            hi = std::max(hi, pt.y());
            left0 = std::min(left0, pt.x());
            right0 = std::max(right0, pt.x());
        }
        (void)size;
        QLinearGradient g = bend == TrailBend::vertical
                                ? QLinearGradient(0, lo, 0, std::max(hi, lo + 1))
                                : QLinearGradient(left0, 0, std::max(right0, left0 + 1), 0);
        g.setColorAt(0, QColor::fromRgba(style.from));
        g.setColorAt(1, QColor::fromRgba(style.to));
        p.setPen(QPen(QBrush(g), style.stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        const QList<QPainterPath> curves = trailCurves(points, bend);
        const QList<FlatCurve> flat = flatCurves(points, bend);
        for (int i = 0; i < flat.size() && left > 0; ++i) {
            const double length = flat[i].length();
            const double take = std::min(left, length);
            // Curves covered entirely are drawn as real cubics; a remainder shorter than its curve
            // is drawn as a polyline cut at that length.
            if (take >= length)
                p.drawPath(curves[i]);
            else
                p.drawPolyline(flat[i].upTo(take));
            left -= take;
        }
    }
    p.restore();
}

bool TrailPainter::shouldRepaint(const TrailPainter& old) const {
    return points != old.points || completed != old.completed || dotColor != old.dotColor || bend != old.bend;
}

void BubbleArrowPainter::paint(QPainter& p, QSizeF size) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tri;
    tri.moveTo(0, size.height());
    tri.lineTo(size.width() / 2, 0);
    tri.lineTo(size.width(), size.height());
    tri.closeSubpath();
    p.fillPath(tri, QColor::fromRgba(fill));
    QPainterPath sides;
    sides.moveTo(0, size.height());
    sides.lineTo(size.width() / 2, 0);
    sides.lineTo(size.width(), size.height());
    p.strokePath(sides, QPen(QColor::fromRgba(edge), 1));
    p.restore();
}

double bubbleArrowLeft(double arrowDx, double bubbleWidth) {
    // Under 60 the upper bound would fall below 20, which std::clamp does not allow. At width 200
    // a target at 150 gives 140, and one at 190 is held at 160.
    if (bubbleWidth < 60) return 20;
    return std::clamp(arrowDx - 10, 20.0, bubbleWidth - 40);
}

// The ring begins at twelve o'clock and leaves 0.16 radians between neighbours, half of it at
// either end of an arc. Four sessions give sweeps of about 1.41. With one session or none there is
// no ring, and done is held within 0 to sessions.
QList<SessionRingPainter::Arc> SessionRingPainter::arcs() const {
    QList<Arc> out;
    if (sessions <= 1) return out;
    const int d = std::clamp(done, 0, sessions);
    const double each = 2 * M_PI / sessions;
    for (int i = 0; i < sessions; ++i) out.append({i * each - M_PI / 2 + 0.08, each - 0.16, i < d});
    return out;
}

void SessionRingPainter::paint(QPainter& p, QSizeF size) const {
    const QList<Arc> all = arcs();
    if (all.isEmpty()) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(size.width(), size.height());
    // A pen straddles its line, so the square is inset by half the stroke to keep the ring inside
    // size.
    const QRectF box = QRectF((size.width() - side) / 2, (size.height() - side) / 2, side, side)
                           .adjusted(strokeWidth / 2, strokeWidth / 2, -strokeWidth / 2, -strokeWidth / 2);
    for (const Arc& a : all) {
        p.setPen(QPen(QColor::fromRgba(a.done ? doneColor : pendingColor), strokeWidth, Qt::SolidLine,
                      Qt::RoundCap));
        // Qt counts angles anticlockwise in sixteenths of a degree; the ring runs clockwise.
        p.drawArc(box, static_cast<int>(std::lround(-a.startRad * 180 / M_PI * 16)),
                  static_cast<int>(std::lround(-a.sweepRad * 180 / M_PI * 16)));
    }
    p.restore();
}

bool SessionRingPainter::shouldRepaint(const SessionRingPainter& old) const {
    return sessions != old.sessions || done != old.done || pendingColor != old.pendingColor ||
           strokeWidth != old.strokeWidth;
}

// Aims for two steps before the index and one after, end exclusive. Of ten, index 5 gives 3 to 7;
// index 9 starts as 7 to 10 and is widened back to 6. With fewer than four steps all of them are
// in the window.
TrailWindow visibleTrailWindow(int count, int index) {
    if (index < 0 || index >= count) return {};
    const int start = std::max(0, index - 2);
    const int end = std::min(count, start + 4);
    return {std::max(0, end - 4), end};
}

// Each step sits in the middle of an equal slot, alternating between two heights: 4 steps in a
// width of 360 are at x 45, 135, 225 and 315.
QList<QPointF> miniTrailCentres(int count, double width) {
    QList<QPointF> out;
    if (count <= 0 || !std::isfinite(width) || !(width > 0)) return out;
    const double slot = width / count;
    for (int i = 0; i < count; ++i) out.append({(i + 0.5) * slot, i % 2 == 0 ? 32.5 : 68.5});
    return out;
}

}  // namespace tarvello::app
