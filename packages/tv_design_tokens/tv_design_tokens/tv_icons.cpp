/*
 * Paints small glyphs as vector shapes in one colour, either straight onto a caller's painter or
 * into a pixmap wrapped as an icon. The icon route only prepares a transparent, scaled canvas and
 * then hands over to the same painting routine, so both give the same shape. That routine fits a
 * centred square into the box, maps fractions from 0 to 1 onto it, sets a round outline pen with
 * no fill, and then branches on the glyph. Cases that need a solid shape change pen and brush
 * themselves, and the painter's state is restored at the end.
 */
#include "tv_design_tokens/tv_icons.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <utility>

namespace tarvello::app {

QIcon iconImage(TvIcon icon, const QColor& color, qreal ratio, int size) {
    // The pixmap is sized in device pixels: 18 logical pixels at a ratio of 2.0 give 36 by 36.
    // Setting the ratio on it lets the painter below keep working in logical units.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's contents are undefined, so it has to be cleared before painting.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    paintIcon(p, icon, QRectF(0, 0, size, size), color);
    return QIcon(pixmap);
}

// The save here pairs with the restore after the switch, so a case must leave by break; a return
// would leak its pen and brush to the caller. A value without a case paints nothing.
void paintIcon(QPainter& p, TvIcon icon, const QRectF& box, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The shorter side decides the scale, which keeps glyphs undistorted. A box 30 wide and 20
    // high gives s = 20 and a square starting 5 in from the left.
    const double s = std::min(box.width(), box.height());
    const QRectF r(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
    // Turns fractions of the square into painter coordinates, with y growing downwards. Radii
    // passed beside it are not mapped and need their own factor s.
    const auto at = [&r, s](double x, double y) { return QPointF(r.left() + x * s, r.top() + y * s); };
    // The stroke is a twelfth of the side but never thinner than 1.2: a side of 18 gives 1.5, and
    // the floor takes over below 14.4.
    QPen pen(color, std::max(1.2, s / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (icon) {
        case TvIcon::close:
            p.drawLine(at(0.27, 0.27), at(0.73, 0.73));
            p.drawLine(at(0.73, 0.27), at(0.27, 0.73));
            break;
        case TvIcon::search:
            // The lens has its centre at 0.40 and a radius of 0.22, so its lower right edge lies
            // near 0.556 on the diagonal. The handle starts at 0.58, and its round cap bridges the
            // small gap.
            p.drawEllipse(QRectF(at(0.18, 0.18), at(0.62, 0.62)));
            p.drawLine(at(0.58, 0.58), at(0.82, 0.82));
            break;
        case TvIcon::expandMore:
            p.drawPolyline(QPolygonF({at(0.28, 0.40), at(0.5, 0.62), at(0.72, 0.40)}));
            break;
        case TvIcon::arrowDropDown: {
            // Without a pen the filled triangle ends exactly at its points; the round stroke would
            // fatten it at small sizes.
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawPolygon(QPolygonF({at(0.29, 0.42), at(0.71, 0.42), at(0.5, 0.63)}));
            break;
        }
        case TvIcon::more:
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            // Each dot is 0.17 wide and the centres are 0.25 apart, which leaves 0.08 between
            // neighbours.
            for (double x : {0.25, 0.5, 0.75}) p.drawEllipse(at(x, 0.5), s * 0.085, s * 0.085);
            break;
        case TvIcon::flag: {
            p.drawLine(at(0.25, 0.15), at(0.25, 0.88));
            // The path stays open on the pole side. Filling closes it implicitly, and the pole
            // drawn first already covers that edge.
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
            // The track is 0.44 high with corners of half that, so its ends are semicircles
            // centred at 0.28 and 0.72. The knob sits on one of those centres, right for on and
            // left for off, and its radius of 0.14 keeps it 0.08 inside the track's line.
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
            // The pen stays on here, so the stroke rounds the corners of the filled speaker.
            p.setBrush(color);
            p.drawPolygon(QPolygonF({at(0.15, 0.38), at(0.32, 0.38), at(0.52, 0.2), at(0.52, 0.8),
                                     at(0.32, 0.62), at(0.15, 0.62)}));
            p.setBrush(Qt::NoBrush);
            // Qt counts arc angles in sixteenths of a degree, from three o'clock and
            // counter-clockwise. Starting at -60 and spanning 120 ends at +60, a wave centred on
            // the right.
            p.drawArc(QRectF(at(0.45, 0.3), at(0.75, 0.7)), -60 * 16, 120 * 16);
            break;
        }
        case TvIcon::pause:
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            // Two bars 0.16 wide with a gap of 0.14, mirrored about the centre.
            p.drawRoundedRect(QRectF(at(0.27, 0.2), at(0.43, 0.8)), s * 0.03, s * 0.03);
            p.drawRoundedRect(QRectF(at(0.57, 0.2), at(0.73, 0.8)), s * 0.03, s * 0.03);
            break;
        case TvIcon::stop:
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawRoundedRect(QRectF(at(0.25, 0.25), at(0.75, 0.75)), s * 0.05, s * 0.05);
            break;
        case TvIcon::restart: {
            // An open circle turning back to its start, the arrowhead at the top left.
            p.drawArc(QRectF(at(0.2, 0.2), at(0.8, 0.8)), 120 * 16, 280 * 16);
            // The arc runs from 120 to 400 degrees, which leaves 80 degrees open at the top. Its
            // start lies near (0.35, 0.24), so the arrowhead's corner must stay there if the arc
            // is changed.
            p.drawPolyline(QPolygonF({at(0.2, 0.16), at(0.34, 0.26), at(0.22, 0.38)}));
            break;
        }
        case TvIcon::repeat: {
            // The second arrow is the first turned by half a circle about the centre: (0.2, 0.55)
            // becomes (0.8, 0.45). Move the points in such pairs to keep the loop balanced.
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
            // The same bar as in minus, so a button that swaps the two does not shift it.
            p.drawLine(at(0.22, 0.5), at(0.78, 0.5));
            p.drawLine(at(0.5, 0.22), at(0.5, 0.78));
            break;
        case TvIcon::volumeOff: {
            // The speaker without its sound wave, crossed out beside it.
            p.setBrush(color);
            // The speaker from the volume glyph moved 0.03 to the left, which makes room for the
            // cross.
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
        case TvIcon::graphicEq:
            // Five level bars of an equaliser.
            for (auto [x, h] : {std::pair{0.18, 0.2}, {0.34, 0.5}, {0.5, 0.7}, {0.66, 0.4}, {0.82, 0.26}})
                p.drawLine(at(x, 0.5 - h / 2), at(x, 0.5 + h / 2));
            break;
        case TvIcon::spatialAudio: {
            // A head in profile with two sound arcs in front of it.
            QPainterPath head(at(0.52, 0.84));
            head.lineTo(at(0.52, 0.7));
            head.cubicTo(at(0.2, 0.72), at(0.12, 0.5), at(0.16, 0.38));
            head.cubicTo(at(0.2, 0.14), at(0.5, 0.12), at(0.56, 0.34));
            head.lineTo(at(0.6, 0.48));
            head.lineTo(at(0.52, 0.5));
            p.drawPath(head);
            // Both arcs are centred at height 0.46 and open 50 degrees either side of the
            // right-hand direction; the larger box carries the second one further out.
            p.drawArc(QRectF(at(0.56, 0.3), at(0.78, 0.62)), -50 * 16, 100 * 16);
            p.drawArc(QRectF(at(0.58, 0.2), at(0.92, 0.72)), -50 * 16, 100 * 16);
            break;
        }
        case TvIcon::hearing: {
            // An ear drawn as one spiral stroke, with sound waves arriving from the left.
            QPainterPath ear(at(0.42, 0.36));
            ear.cubicTo(at(0.44, 0.18), at(0.76, 0.16), at(0.78, 0.38));
            ear.cubicTo(at(0.8, 0.54), at(0.64, 0.58), at(0.62, 0.7));
            ear.quadTo(at(0.6, 0.86), at(0.46, 0.84));
            p.drawPath(ear);
            p.drawLine(at(0.56, 0.42), at(0.6, 0.5));
            // Starting at 120 and spanning 120 centres each arc on 180 degrees, the left side.
            p.drawArc(QRectF(at(0.12, 0.36), at(0.32, 0.64)), 120 * 16, 120 * 16);
            p.drawArc(QRectF(at(0.2, 0.42), at(0.34, 0.58)), 120 * 16, 120 * 16);
            break;
        }
        case TvIcon::gridView:
            // The cells run from 0.18 to 0.46 and from 0.54 to 0.82, giving equal outer margins
            // and a gap of 0.08.
            for (double x : {0.18, 0.54})
                for (double y : {0.18, 0.54})
                    p.drawRoundedRect(QRectF(at(x, y), at(x + 0.28, y + 0.28)), s * 0.04, s * 0.04);
            break;
        case TvIcon::translate: {
            // A kana-like hook on the left, a Latin "A" on the right.
            p.drawLine(at(0.12, 0.24), at(0.46, 0.24));
            p.drawLine(at(0.29, 0.14), at(0.29, 0.24));
            QPainterPath hook(at(0.4, 0.24));
            hook.cubicTo(at(0.36, 0.46), at(0.24, 0.58), at(0.12, 0.64));
            p.drawPath(hook);
            p.drawLine(at(0.24, 0.36), at(0.46, 0.6));
            p.drawPolyline(QPolygonF({at(0.52, 0.88), at(0.68, 0.44), at(0.84, 0.88)}));
            p.drawLine(at(0.58, 0.74), at(0.78, 0.74));
            break;
        }
        case TvIcon::tableChart:
            p.drawRoundedRect(QRectF(at(0.14, 0.2), at(0.86, 0.8)), s * 0.05, s * 0.05);
            p.drawLine(at(0.14, 0.4), at(0.86, 0.4));
            p.drawLine(at(0.14, 0.6), at(0.86, 0.6));
            // The column lines start at 0.4, below the first row, so the top band stays undivided
            // like a header. Rows are 0.2 high and columns 0.24 wide.
            p.drawLine(at(0.38, 0.4), at(0.38, 0.8));
            p.drawLine(at(0.62, 0.4), at(0.62, 0.8));
            break;
        case TvIcon::autoAwesome: {
            // One large four-pointed sparkle and two small ones.
            const auto sparkle = [&](double cx, double cy, double r) {
                QPainterPath star(at(cx, cy - r));
                star.quadTo(at(cx, cy), at(cx + r, cy));
                star.quadTo(at(cx, cy), at(cx, cy + r));
                star.quadTo(at(cx, cy), at(cx - r, cy));
                star.quadTo(at(cx, cy), at(cx, cy - r));
                p.drawPath(star);
            };
            p.setBrush(color);
            sparkle(0.42, 0.58, 0.3);
            sparkle(0.76, 0.24, 0.12);
            sparkle(0.8, 0.76, 0.1);
            break;
        }
        case TvIcon::speed:
            // A gauge with its needle leaning to the right.
            p.drawArc(QRectF(at(0.12, 0.2), at(0.88, 0.96)), 0, 180 * 16);
            p.drawLine(at(0.5, 0.58), at(0.72, 0.36));
            p.setBrush(color);
            p.drawEllipse(at(0.5, 0.58), s * 0.05, s * 0.05);
            break;
        case TvIcon::straighten:
            // A ruler with long and short ticks.
            p.drawRoundedRect(QRectF(at(0.08, 0.34), at(0.92, 0.66)), s * 0.04, s * 0.04);
            for (int i = 1; i <= 5; ++i) {
                // Five ticks from 0.22 to 0.78 divide the ruler's length of 0.84 into six equal
                // parts. Odd ticks stop at 0.46 and even ones reach 0.54.
                const double x = 0.08 + i * 0.14;
                p.drawLine(at(x, 0.34), at(x, i % 2 ? 0.46 : 0.54));
            }
            break;
        case TvIcon::chatBubble: {
            // A speech bubble holding two lines of text.
            QPainterPath bubble;
            bubble.addRoundedRect(QRectF(at(0.12, 0.16), at(0.88, 0.68)), s * 0.1, s * 0.1);
            p.drawPath(bubble);
            // The tail starts and ends on the bubble's lower edge at 0.68, and that edge remains
            // visible across it.
            p.drawPolyline(QPolygonF({at(0.3, 0.68), at(0.26, 0.86), at(0.46, 0.68)}));
            p.drawLine(at(0.28, 0.36), at(0.72, 0.36));
            p.drawLine(at(0.28, 0.5), at(0.58, 0.5));
            break;
        }
        case TvIcon::link:
            // Two chain links joined across the middle.
            p.drawRoundedRect(QRectF(at(0.06, 0.36), at(0.5, 0.64)), s * 0.14, s * 0.14);
            p.drawRoundedRect(QRectF(at(0.5, 0.36), at(0.94, 0.64)), s * 0.14, s * 0.14);
            p.drawLine(at(0.34, 0.5), at(0.66, 0.5));
            break;
        case TvIcon::menuBook: {
            // An open book: two pages meeting at the spine.
            QPainterPath book(at(0.5, 0.3));
            book.cubicTo(at(0.38, 0.22), at(0.2, 0.22), at(0.1, 0.26));
            book.lineTo(at(0.1, 0.78));
            book.cubicTo(at(0.2, 0.74), at(0.38, 0.74), at(0.5, 0.82));
            book.cubicTo(at(0.62, 0.74), at(0.8, 0.74), at(0.9, 0.78));
            book.lineTo(at(0.9, 0.26));
            book.cubicTo(at(0.8, 0.22), at(0.62, 0.22), at(0.5, 0.3));
            p.drawPath(book);
            p.drawLine(at(0.5, 0.3), at(0.5, 0.82));
            break;
        }
        case TvIcon::sunny: {
            // A warming sun: a disc and eight short rays.
            p.drawEllipse(at(0.5, 0.5), s * 0.17, s * 0.17);
            for (int i = 0; i < 8; ++i) {
                const double a = i * M_PI / 4;
                // The rays run from 0.28 to 0.4 out from the centre, clear of the disc's radius of
                // 0.17. For i = 0 that is (0.78, 0.5) to (0.9, 0.5).
                p.drawLine(at(0.5 + 0.28 * std::cos(a), 0.5 + 0.28 * std::sin(a)),
                           at(0.5 + 0.4 * std::cos(a), 0.5 + 0.4 * std::sin(a)));
            }
            break;
        }
        case TvIcon::mic:
            // A filled capsule with its grille lines, on a short stand.
            p.setBrush(color);
            p.drawRoundedRect(QRectF(at(0.36, 0.1), at(0.64, 0.56)), s * 0.14, s * 0.14);
            p.setBrush(Qt::NoBrush);
            // The bracket's lowest point, (0.5, 0.7), is where the stand begins, so the two
            // strokes join.
            p.drawPolyline(
                QPolygonF({at(0.24, 0.44), at(0.26, 0.56), at(0.5, 0.7), at(0.74, 0.56), at(0.76, 0.44)}));
            p.drawLine(at(0.5, 0.7), at(0.5, 0.9));
            break;
        case TvIcon::today:
            // A calendar page with its rings and the day's square.
            p.drawRoundedRect(QRectF(at(0.16, 0.22), at(0.84, 0.86)), s * 0.06, s * 0.06);
            p.drawLine(at(0.16, 0.38), at(0.84, 0.38));
            p.drawLine(at(0.34, 0.12), at(0.34, 0.28));
            p.drawLine(at(0.66, 0.12), at(0.66, 0.28));
            // The brush is set after the page has been drawn; any earlier and the whole page would
            // be filled.
            p.setBrush(color);
            p.drawRect(QRectF(at(0.3, 0.5), at(0.46, 0.66)));
            break;
        case TvIcon::route: {
            // Two stops joined by a winding path.
            QPainterPath path(at(0.26, 0.78));
            path.cubicTo(at(0.26, 0.5), at(0.74, 0.62), at(0.74, 0.3));
            p.drawPath(path);
            // The brush has to wait until the curve is drawn, because filling an open path would
            // shade the area it bends around. The discs then cover both ends of the curve.
            p.setBrush(color);
            p.drawEllipse(at(0.26, 0.8), s * 0.08, s * 0.08);
            p.drawEllipse(at(0.74, 0.24), s * 0.1, s * 0.1);
            break;
        }
        case TvIcon::shield:
        case TvIcon::shieldOutlined: {
            QPainterPath path(at(0.5, 0.1));
            path.lineTo(at(0.82, 0.22));
            path.cubicTo(at(0.82, 0.56), at(0.7, 0.78), at(0.5, 0.9));
            path.cubicTo(at(0.3, 0.78), at(0.18, 0.56), at(0.18, 0.22));
            path.closeSubpath();
            // The two shields share one outline and differ just in this fill, so they keep the
            // same size when one replaces the other.
            if (icon == TvIcon::shield) p.setBrush(color);
            p.drawPath(path);
            break;
        }
        case TvIcon::stars: {
            // A five-pointed star in a ring.
            p.drawEllipse(at(0.5, 0.5), s * 0.4, s * 0.4);
            QPolygonF star;
            for (int i = 0; i < 10; ++i) {
                // Ten corners 36 degrees apart, starting straight up because y grows downwards,
                // alternate between the outer radius 0.24 and the inner 0.1. The centre is lowered
                // to 0.52 since a star reaches further up than down: it spans about 0.28 to 0.71,
                // close to the middle of the ring.
                const double a = -M_PI / 2 + i * M_PI / 5, rr = i % 2 ? 0.1 : 0.24;
                star << at(0.5 + rr * std::cos(a), 0.52 + rr * std::sin(a));
            }
            p.setBrush(color);
            p.drawPolygon(star);
            break;
        }
        case TvIcon::diamond:
            // A cut gem: table, crown and the pavilion's point.
            p.drawPolygon(
                QPolygonF({at(0.3, 0.2), at(0.7, 0.2), at(0.88, 0.4), at(0.5, 0.86), at(0.12, 0.4)}));
            p.drawLine(at(0.12, 0.4), at(0.88, 0.4));
            p.drawPolyline(
                QPolygonF({at(0.3, 0.2), at(0.42, 0.4), at(0.5, 0.86), at(0.58, 0.4), at(0.7, 0.2)}));
            break;
        case TvIcon::unfoldMore:
            p.drawPolyline(QPolygonF({at(0.32, 0.4), at(0.5, 0.22), at(0.68, 0.4)}));
            p.drawPolyline(QPolygonF({at(0.32, 0.6), at(0.5, 0.78), at(0.68, 0.6)}));
            break;
        case TvIcon::history:
            // A clock face opened at the left, with the arrow that turns it back.
            p.drawArc(QRectF(at(0.14, 0.14), at(0.86, 0.86)), 200 * 16, -330 * 16);
            p.drawPolyline(QPolygonF({at(0.5, 0.32), at(0.5, 0.52), at(0.64, 0.62)}));
            p.drawPolyline(QPolygonF({at(0.06, 0.46), at(0.17, 0.6), at(0.3, 0.48)}));
            break;
        case TvIcon::info:
            p.drawEllipse(at(0.5, 0.5), s * 0.4, s * 0.4);
            p.drawLine(at(0.5, 0.46), at(0.5, 0.72));
            // The dot is filled without a pen so that its radius stays at 0.05 of the side.
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawEllipse(at(0.5, 0.31), s * 0.05, s * 0.05);
            break;
        case TvIcon::cloudOff: {
            QPainterPath cloud(at(0.26, 0.74));
            cloud.cubicTo(at(0.06, 0.74), at(0.06, 0.46), at(0.26, 0.46));
            cloud.cubicTo(at(0.28, 0.22), at(0.62, 0.18), at(0.7, 0.42));
            cloud.cubicTo(at(0.94, 0.42), at(0.96, 0.74), at(0.74, 0.74));
            cloud.closeSubpath();
            p.drawPath(cloud);
            p.drawLine(at(0.12, 0.14), at(0.88, 0.9));
            break;
        }
        case TvIcon::checkCircle:
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawEllipse(at(0.5, 0.5), s * 0.44, s * 0.44);
            // The disc switched the pen off, so the tick needs a new one. It is white whatever
            // colour the caller passes, and a little thicker than usual: 1.8 against 1.5 at a side
            // of 18.
            p.setPen(QPen(Qt::white, std::max(1.2, s / 10), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF({at(0.3, 0.52), at(0.45, 0.66), at(0.72, 0.38)}));
            break;
        case TvIcon::globe:
            p.drawEllipse(at(0.5, 0.5), s * 0.4, s * 0.4);
            // The narrow ellipse has the circle's height, so the two meet at the top and bottom
            // like a meridian.
            p.drawEllipse(at(0.5, 0.5), s * 0.17, s * 0.4);
            p.drawLine(at(0.1, 0.5), at(0.9, 0.5));
            break;
        case TvIcon::deleteBin: {
            p.drawLine(at(0.18, 0.26), at(0.82, 0.26));
            p.drawPolyline(QPolygonF({at(0.4, 0.26), at(0.42, 0.14), at(0.58, 0.14), at(0.6, 0.26)}));
            // The can is open at the top, where the lid's line at 0.26 closes it.
            QPainterPath can(at(0.26, 0.26));
            can.lineTo(at(0.3, 0.86));
            can.lineTo(at(0.7, 0.86));
            can.lineTo(at(0.74, 0.26));
            p.drawPath(can);
            p.drawLine(at(0.44, 0.4), at(0.44, 0.72));
            p.drawLine(at(0.56, 0.4), at(0.56, 0.72));
            break;
        }
        case TvIcon::refresh:
            // A circle open at its top right, where the arrowhead's corner sits.
            p.drawArc(QRectF(at(0.2, 0.2), at(0.8, 0.8)), 45 * 16, 290 * 16);
            p.drawPolyline(QPolygonF({at(0.54, 0.29), at(0.71, 0.29), at(0.71, 0.12)}));
            break;
        case TvIcon::checklist:
            // Two ticked rows, each followed by its line.
            for (const double y : {0.32, 0.68}) {
                // The tick reaches 0.08 above and below the row's centre line, so both rows come
                // from the one y value.
                p.drawPolyline(QPolygonF({at(0.14, y), at(0.22, y + 0.08), at(0.36, y - 0.08)}));
                p.drawLine(at(0.48, y), at(0.86, y));
            }
            break;
        case TvIcon::download:
            // An arrow down onto a tray.
            p.drawLine(at(0.5, 0.16), at(0.5, 0.62));
            p.drawPolyline(QPolygonF({at(0.3, 0.44), at(0.5, 0.64), at(0.7, 0.44)}));
            p.drawLine(at(0.22, 0.82), at(0.78, 0.82));
            break;
        case TvIcon::copy:
            // A sheet over the corner of another.
            p.drawRoundedRect(QRectF(at(0.36, 0.3), at(0.8, 0.84)), s * 0.06, s * 0.06);
            // Just the left and top edges of the rear sheet are drawn, so nothing of it shows
            // through the unfilled front one.
            p.drawPolyline(QPolygonF({at(0.22, 0.66), at(0.22, 0.16), at(0.62, 0.16)}));
            break;
    }
    p.restore();
}

}  // namespace tarvello::app
