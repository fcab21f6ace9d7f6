#include "screens/curriculum/curriculum_path_geometry.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QtMath>

#include <cmath>

namespace tarvello::app {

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
    const double d = s.durationMs;
    for (int i = 0; i < steps; ++i) {
        const double begin = std::clamp(kStepMs * i / d, 0.0, 1.0);
        const double end = std::clamp((kStepMs * i + kNodeMs) / d, begin, 1.0);
        s.intervals.append({begin, end});
    }
    return s;
}

double PopInStagger::valueAt(int index, double t) const {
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

UnitSegmentLayout UnitSegmentLayout::compute(const CurriculumUnit& unit, int stepOffset, double width,
                                             const std::optional<QString>& selectedId, double bubbleReserve) {
    UnitSegmentLayout l;
    const int n = static_cast<int>(unit.steps.size());
    if (n == 0 || !std::isfinite(width) || !(width > 0)) return l;
    l.empty = false;
    l.amplitude = std::max(0.0, std::min(width / 2 - kNodeHalfWidth - 8, 0.26 * width));
    for (int i = 0; i < n; ++i)
        l.centres.append({width / 2 + l.amplitude * std::sin((i + stepOffset) * M_PI / 2), kRowSpacing * i + kFirstRow});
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
    for (const QPainterPath& c : trailCurves(points, bend)) {
        const double length = c.length();
        for (double d = 0; d < length; d += spacing) dots.append(c.pointAtPercent(c.percentAtLength(d)));
    }
    return dots;
}

double TrailPainter::progressLength() const {
    if (completed < 1 || points.size() < 2) return 0;
    const QList<QPainterPath> curves = trailCurves(points, bend);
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
        QLinearGradient g = bend == TrailBend::vertical ? QLinearGradient(0, 0, 0, size.height())
                                                        : QLinearGradient(0, 0, size.width(), 0);
        g.setColorAt(0, QColor::fromRgba(style.from));
        g.setColorAt(1, QColor::fromRgba(style.to));
        p.setPen(QPen(QBrush(g), style.stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        for (const QPainterPath& c : trailCurves(points, bend)) {
            if (left <= 0) break;
            const double length = c.length();
            const double take = std::min(left, length);
            if (take >= length) {
                p.drawPath(c);
            } else {
                // The part of the curve up to `take`, as a polyline of its own points.
                QPainterPath part(c.pointAtPercent(0));
                const int steps = std::max(8, static_cast<int>(take / 2));
                const double end = c.percentAtLength(take);
                for (int k = 1; k <= steps; ++k) part.lineTo(c.pointAtPercent(end * k / steps));
                p.drawPath(part);
            }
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
    if (bubbleWidth < 60) return 20;
    return std::clamp(arrowDx - 10, 20.0, bubbleWidth - 40);
}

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
    const QRectF box = QRectF((size.width() - side) / 2, (size.height() - side) / 2, side, side)
                           .adjusted(strokeWidth / 2, strokeWidth / 2, -strokeWidth / 2, -strokeWidth / 2);
    for (const Arc& a : all) {
        p.setPen(QPen(QColor::fromRgba(a.done ? doneColor : pendingColor), strokeWidth, Qt::SolidLine, Qt::RoundCap));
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

TrailWindow visibleTrailWindow(int count, int index) {
    if (index < 0 || index >= count) return {};
    const int start = std::max(0, index - 2);
    const int end = std::min(count, start + 4);
    return {std::max(0, end - 4), end};
}

QList<QPointF> miniTrailCentres(int count, double width) {
    QList<QPointF> out;
    if (count <= 0 || !std::isfinite(width) || !(width > 0)) return out;
    const double slot = width / count;
    for (int i = 0; i < count; ++i) out.append({(i + 0.5) * slot, i % 2 == 0 ? 32.5 : 68.5});
    return out;
}

}  // namespace tarvello::app
