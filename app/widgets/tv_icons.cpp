#include "widgets/tv_icons.hpp"

#include <QPainter>
#include <QPainterPath>

namespace tarvello::app {

void paintIcon(QPainter& p, TvIcon icon, const QRectF& box, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double s = std::min(box.width(), box.height());
    const QRectF r(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
    const auto at = [&r, s](double x, double y) { return QPointF(r.left() + x * s, r.top() + y * s); };
    QPen pen(color, std::max(1.2, s / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (icon) {
        case TvIcon::close:
            p.drawLine(at(0.27, 0.27), at(0.73, 0.73));
            p.drawLine(at(0.73, 0.27), at(0.27, 0.73));
            break;
        case TvIcon::search:
            p.drawEllipse(QRectF(at(0.18, 0.18), at(0.62, 0.62)));
            p.drawLine(at(0.58, 0.58), at(0.82, 0.82));
            break;
        case TvIcon::expandMore:
            p.drawPolyline(QPolygonF({at(0.28, 0.40), at(0.5, 0.62), at(0.72, 0.40)}));
            break;
        case TvIcon::arrowDropDown: {
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawPolygon(QPolygonF({at(0.29, 0.42), at(0.71, 0.42), at(0.5, 0.63)}));
            break;
        }
        case TvIcon::more:
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            for (double x : {0.25, 0.5, 0.75}) p.drawEllipse(at(x, 0.5), s * 0.085, s * 0.085);
            break;
        case TvIcon::flag: {
            p.drawLine(at(0.25, 0.15), at(0.25, 0.88));
            QPainterPath path(at(0.25, 0.18));
            path.lineTo(at(0.78, 0.18));
            path.lineTo(at(0.66, 0.36));
            path.lineTo(at(0.78, 0.54));
            path.lineTo(at(0.25, 0.54));
            p.setBrush(color);
            p.drawPath(path);
            break;
        }
        case TvIcon::toggleOn:
        case TvIcon::toggleOff: {
            const bool on = icon == TvIcon::toggleOn;
            const QRectF track(at(0.06, 0.28), at(0.94, 0.72));
            p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawEllipse(on ? at(0.72, 0.5) : at(0.28, 0.5), s * 0.14, s * 0.14);
            break;
        }
        case TvIcon::check:
            p.drawPolyline(QPolygonF({at(0.22, 0.52), at(0.42, 0.72), at(0.78, 0.30)}));
            break;
        case TvIcon::play:
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawPolygon(QPolygonF({at(0.32, 0.2), at(0.8, 0.5), at(0.32, 0.8)}));
            break;
        case TvIcon::volume: {
            p.setBrush(color);
            p.drawPolygon(QPolygonF({at(0.15, 0.38), at(0.32, 0.38), at(0.52, 0.2), at(0.52, 0.8),
                                     at(0.32, 0.62), at(0.15, 0.62)}));
            p.setBrush(Qt::NoBrush);
            p.drawArc(QRectF(at(0.45, 0.3), at(0.75, 0.7)), -60 * 16, 120 * 16);
            break;
        }
        case TvIcon::pause:
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawRoundedRect(QRectF(at(0.27, 0.2), at(0.43, 0.8)), s * 0.03, s * 0.03);
            p.drawRoundedRect(QRectF(at(0.57, 0.2), at(0.73, 0.8)), s * 0.03, s * 0.03);
            break;
        case TvIcon::restart: {
            // An open circle turning back to its start, the arrowhead at the top left.
            p.drawArc(QRectF(at(0.2, 0.2), at(0.8, 0.8)), 120 * 16, 280 * 16);
            p.drawPolyline(QPolygonF({at(0.2, 0.16), at(0.34, 0.26), at(0.22, 0.38)}));
            break;
        }
        case TvIcon::repeat: {
            p.drawPolyline(QPolygonF({at(0.2, 0.55), at(0.2, 0.35), at(0.78, 0.35)}));
            p.drawPolyline(QPolygonF({at(0.66, 0.23), at(0.78, 0.35), at(0.66, 0.47)}));
            p.drawPolyline(QPolygonF({at(0.8, 0.45), at(0.8, 0.65), at(0.22, 0.65)}));
            p.drawPolyline(QPolygonF({at(0.34, 0.53), at(0.22, 0.65), at(0.34, 0.77)}));
            break;
        }
        case TvIcon::minus:
            p.drawLine(at(0.22, 0.5), at(0.78, 0.5));
            break;
        case TvIcon::plus:
            p.drawLine(at(0.22, 0.5), at(0.78, 0.5));
            p.drawLine(at(0.5, 0.22), at(0.5, 0.78));
            break;
        case TvIcon::volumeOff: {
            // The speaker without its sound wave, crossed out beside it.
            p.setBrush(color);
            p.drawPolygon(QPolygonF({at(0.12, 0.38), at(0.29, 0.38), at(0.49, 0.2), at(0.49, 0.8),
                                     at(0.29, 0.62), at(0.12, 0.62)}));
            p.drawLine(at(0.62, 0.38), at(0.86, 0.62));
            p.drawLine(at(0.86, 0.38), at(0.62, 0.62));
            break;
        }
        case TvIcon::bolt:
            // A filled lightning flash, from the top right down to the bottom left.
            p.setBrush(color);
            p.drawPolygon(QPolygonF({at(0.58, 0.1), at(0.24, 0.56), at(0.46, 0.56), at(0.4, 0.9),
                                     at(0.76, 0.42), at(0.54, 0.42)}));
            break;
    }
    p.restore();
}

}  // namespace tarvello::app
