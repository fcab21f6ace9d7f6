#include "widgets/context/context_glyphs.hpp"

#include <QPainter>
#include <QPainterPath>

namespace tarvello::app {

void paintContextGlyph(QPainter& p, ContextGlyph glyph, const QRectF& box, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double s = box.width();
    const double w = std::max(1.2, s / 11.0);
    auto at = [&](double x, double y) { return QPointF(box.left() + x * s, box.top() + y * s); };
    QPen pen(color, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
        case ContextGlyph::check: {
            const QPointF pts[] = {at(0.18, 0.52), at(0.42, 0.74), at(0.84, 0.28)};
            p.drawPolyline(pts, 3);
            break;
        }
        case ContextGlyph::checkCircle: {
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawEllipse(box.adjusted(s * 0.05, s * 0.05, -s * 0.05, -s * 0.05));
            p.setPen(QPen(Qt::white, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const QPointF pts[] = {at(0.3, 0.52), at(0.45, 0.66), at(0.72, 0.36)};
            p.drawPolyline(pts, 3);
            break;
        }
        case ContextGlyph::arrowForward: {
            p.drawLine(at(0.18, 0.5), at(0.82, 0.5));
            const QPointF pts[] = {at(0.56, 0.24), at(0.82, 0.5), at(0.56, 0.76)};
            p.drawPolyline(pts, 3);
            break;
        }
        case ContextGlyph::mic: {
            p.drawRoundedRect(QRectF(at(0.36, 0.1), at(0.64, 0.6)), s * 0.14, s * 0.14);
            p.drawArc(QRectF(at(0.24, 0.3), at(0.76, 0.74)), 180 * 16, 180 * 16);
            p.drawLine(at(0.5, 0.74), at(0.5, 0.9));
            p.drawLine(at(0.36, 0.9), at(0.64, 0.9));
            break;
        }
        case ContextGlyph::flame: {
            QPainterPath path(at(0.5, 0.06));
            path.cubicTo(at(0.62, 0.3), at(0.86, 0.44), at(0.8, 0.7));
            path.cubicTo(at(0.74, 0.92), at(0.26, 0.94), at(0.2, 0.68));
            path.cubicTo(at(0.16, 0.5), at(0.32, 0.4), at(0.36, 0.3));
            path.cubicTo(at(0.44, 0.4), at(0.46, 0.24), at(0.5, 0.06));
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawPath(path);
            break;
        }
        case ContextGlyph::ear: {
            QPainterPath path(at(0.3, 0.4));
            path.cubicTo(at(0.3, 0.12), at(0.74, 0.08), at(0.74, 0.4));
            path.cubicTo(at(0.74, 0.58), at(0.56, 0.6), at(0.54, 0.74));
            path.cubicTo(at(0.52, 0.9), at(0.36, 0.92), at(0.32, 0.8));
            p.drawPath(path);
            p.drawArc(QRectF(at(0.42, 0.28), at(0.62, 0.5)), 0, 200 * 16);
            break;
        }
        case ContextGlyph::recordDot:
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawEllipse(QRectF(at(0.2, 0.2), at(0.8, 0.8)));
            break;
        case ContextGlyph::speaker: {
            QPainterPath body(at(0.14, 0.38));
            body.lineTo(at(0.32, 0.38));
            body.lineTo(at(0.54, 0.18));
            body.lineTo(at(0.54, 0.82));
            body.lineTo(at(0.32, 0.62));
            body.lineTo(at(0.14, 0.62));
            body.closeSubpath();
            p.drawPath(body);
            p.drawArc(QRectF(at(0.5, 0.32), at(0.72, 0.68)), -60 * 16, 120 * 16);
            p.drawArc(QRectF(at(0.5, 0.18), at(0.88, 0.82)), -60 * 16, 120 * 16);
            break;
        }
        case ContextGlyph::warning: {
            QPainterPath tri(at(0.5, 0.08));
            tri.lineTo(at(0.94, 0.88));
            tri.lineTo(at(0.06, 0.88));
            tri.closeSubpath();
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawPath(tri);
            p.setPen(QPen(Qt::black, w, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(at(0.5, 0.36), at(0.5, 0.6));
            p.drawPoint(at(0.5, 0.74));
            break;
        }
        case ContextGlyph::unfold: {
            const QPointF up[] = {at(0.3, 0.4), at(0.5, 0.2), at(0.7, 0.4)};
            const QPointF down[] = {at(0.3, 0.6), at(0.5, 0.8), at(0.7, 0.6)};
            p.drawPolyline(up, 3);
            p.drawPolyline(down, 3);
            break;
        }
        case ContextGlyph::refresh: {
            p.drawArc(QRectF(at(0.18, 0.18), at(0.82, 0.82)), 60 * 16, 280 * 16);
            const QPointF head[] = {at(0.62, 0.1), at(0.8, 0.24), at(0.6, 0.34)};
            p.drawPolyline(head, 3);
            break;
        }
    }
    p.restore();
}

}  // namespace tarvello::app
