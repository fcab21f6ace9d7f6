/*
 * Draws navigation icons and chrome glyphs as vector strokes from coordinates on a 24-unit grid,
 * so one set of shapes serves any box size. Both painters follow the same path: save the painter,
 * set a round pen sized from the box, wrap the box in a Grid, run one switch case, then restore.
 * Pen, brush and transform changes made inside a case therefore never reach the caller.
 */
#include "screens/home/shell_icons.hpp"

#include <QPainter>
#include <QPainterPath>

namespace tarvello::app {
namespace {

// Glyphs are drawn on a 24-unit grid scaled into the box.
struct Grid {
    QPainter& p;
    QRectF box;
    // Maps a grid point into the box, each axis scaled by its own side: in a 48 by 48 box at (10,
    // 10), grid (12, 12) becomes (34, 34).
    QPointF at(double x, double y) const {
        return {box.left() + x * box.width() / 24.0, box.top() + y * box.height() / 24.0};
    }
    // Scales a length by the box width alone, so circles stay round in a box that is not square;
    // u(3) is 2.5 in a box 20 wide.
    double u(double v) const { return v * box.width() / 24.0; }
    void line(double x1, double y1, double x2, double y2) const { p.drawLine(at(x1, y1), at(x2, y2)); }
    void rect(double x, double y, double w, double h, double r = 0) const {
        p.drawRoundedRect(QRectF(at(x, y), QSizeF(u(w), u(h))), u(r), u(r));
    }
    void circle(double cx, double cy, double r) const { p.drawEllipse(at(cx, cy), u(r), u(r)); }
    // Strokes the points as one open path, which gives the corners the pen's round joins; a closed
    // outline has to repeat its first point at the end.
    void poly(std::initializer_list<QPointF> pts) const {
        QPainterPath path;
        bool first = true;
        for (const QPointF& pt : pts) {
            if (first)
                path.moveTo(at(pt.x(), pt.y()));
            else
                path.lineTo(at(pt.x(), pt.y()));
            first = false;
        }
        p.drawPath(path);
    }
};

void setPen(QPainter& p, const QRectF& box, const QColor& color) {
    // Stroke width is a twelfth of the box, 1.5 for an 18-pixel icon; below 14.4 pixels the 1.2
    // floor takes over and keeps the lines visible.
    QPen pen(color, std::max(1.2, box.width() / 12.0));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    // Without this, a brush left by the caller would fill the circles and paths.
    p.setBrush(Qt::NoBrush);
}

}  // namespace

void paintNavIcon(QPainter& painter, NavIcon icon, const QRectF& box, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    setPen(painter, box, color);
    const Grid g{painter, box};
    switch (icon) {
        case NavIcon::home:
            g.poly({{3, 11}, {12, 3.5}, {21, 11}});
            g.poly({{5.5, 9.5}, {5.5, 20.5}, {18.5, 20.5}, {18.5, 9.5}});
            g.rect(10, 14, 4, 6.5);
            break;
        case NavIcon::route:
            g.circle(6, 18, 2.5);
            g.circle(18, 6, 2.5);
            // Starts and ends on the rims of the two circles: 6 + 2.5 = 8.5 and 18 - 2.5 = 15.5.
            g.poly({{8.5, 18}, {15, 18}, {15, 12}, {9, 12}, {9, 6}, {15.5, 6}});
            break;
        case NavIcon::mic:
            g.rect(9, 3, 6, 11, 3);
            g.poly({{5.5, 11}, {5.5, 12}});
            {
                QPainterPath arc;
                // The curve's lowest point is at y = 17.375, so the stem starting at 17.5 appears
                // joined to it.
                arc.moveTo(g.at(5.5, 11));
                arc.cubicTo(g.at(5.5, 19.5), g.at(18.5, 19.5), g.at(18.5, 11));
                painter.drawPath(arc);
            }
            g.line(12, 17.5, 12, 21);
            g.line(8.5, 21, 15.5, 21);
            break;
        case NavIcon::document:
            g.poly({{6, 3}, {14, 3}, {19, 8}, {19, 21}, {6, 21}, {6, 3}});
            g.poly({{14, 3}, {14, 8}, {19, 8}});
            g.line(9, 13, 16, 13);
            g.line(9, 17, 16, 17);
            break;
        case NavIcon::library:
            g.rect(4, 4, 4, 16);
            g.rect(10, 4, 4, 16);
            g.poly({{16, 5}, {19.5, 4.2}, {21, 19.2}, {17.5, 20}, {16, 5}});
            break;
        case NavIcon::error:
            g.circle(12, 12, 8.5);
            g.line(12, 7.5, 12, 13);
            // Only 0.2 units long: the round caps turn it into a dot.
            g.line(12, 16.3, 12, 16.5);
            break;
        case NavIcon::globe:
            g.circle(12, 12, 8.5);
            g.line(3.5, 12, 20.5, 12);
            painter.drawEllipse(g.at(12, 12), g.u(3.8), g.u(8.5));
            break;
        case NavIcon::fitness:
            g.line(7, 12, 17, 12);
            g.rect(4, 8, 3, 8, 1);
            g.rect(17, 8, 3, 8, 1);
            g.line(2.5, 12, 4, 12);
            g.line(20, 12, 21.5, 12);
            break;
        case NavIcon::people:
            g.circle(9, 8, 3);
            g.circle(16.5, 9, 2.4);
            g.poly({{3, 19.5}, {3.5, 16}, {6, 14}, {12, 14}, {14.5, 16}, {15, 19.5}});
            g.poly({{16, 14}, {19, 14.5}, {21, 17}, {21, 19.5}});
            break;
        case NavIcon::history: {
            QPainterPath arc;
            // Qt counts angles counter-clockwise from three o'clock. The sweep runs clockwise from
            // 200 to 240 degrees, leaving a 40-degree gap at the lower left. Without arcMoveTo,
            // the path would gain a line from the origin.
            arc.arcMoveTo(QRectF(g.at(3.5, 3.5), QSizeF(g.u(17), g.u(17))), 200);
            arc.arcTo(QRectF(g.at(3.5, 3.5), QSizeF(g.u(17), g.u(17))), 200, -320);
            painter.drawPath(arc);
            g.poly({{2.5, 9}, {4, 12.5}, {7, 10.5}});
            g.poly({{12, 7.5}, {12, 12}, {15, 14}});
            break;
        }
        case NavIcon::settings:
            g.circle(12, 12, 3);
            for (int i = 0; i < 8; ++i) {
                // Saved and restored per spoke so that the turns do not add up; each spoke runs
                // outwards from the ring of radius 6.
                painter.save();
                painter.translate(g.at(12, 12));
                painter.rotate(45.0 * i);
                painter.drawLine(QPointF(0, -g.u(6)), QPointF(0, -g.u(8.5)));
                painter.restore();
            }
            g.circle(12, 12, 6);
            break;
    }
    painter.restore();
}

void paintShellGlyph(QPainter& painter, ShellGlyph glyph, const QRectF& box, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    setPen(painter, box, color);
    const Grid g{painter, box};
    switch (glyph) {
        case ShellGlyph::chevronLeft:
            g.poly({{15, 5}, {8, 12}, {15, 19}});
            break;
        case ShellGlyph::chevronRight:
            g.poly({{9, 5}, {16, 12}, {9, 19}});
            break;
        case ShellGlyph::arrowBack:
            g.line(5, 12, 20, 12);
            g.poly({{11, 5}, {4, 12}, {11, 19}});
            break;
        case ShellGlyph::sync: {
            QPainterPath a;
            const QRectF r(g.at(4.5, 4.5), QSizeF(g.u(15), g.u(15)));
            // Two arcs, 30 to 180 and 210 to 360 degrees, end at (4.5, 12) and (19.5, 12), where
            // the arrowheads have their tips.
            a.arcMoveTo(r, 30);
            a.arcTo(r, 30, 150);
            a.arcMoveTo(r, 210);
            a.arcTo(r, 210, 150);
            painter.drawPath(a);
            g.poly({{1.5, 9}, {4.5, 12}, {7.5, 9}});
            g.poly({{16.5, 15}, {19.5, 12}, {22.5, 15}});
            break;
        }
        case ShellGlyph::brain:
            g.circle(9, 9, 4.5);
            g.circle(15, 9, 4.5);
            g.circle(9, 15, 4.5);
            g.circle(15, 15, 4.5);
            break;
        case ShellGlyph::moreDots:
            // The dots are filled, not stroked, so their radius is exactly 2 units whatever the
            // pen width.
            painter.setBrush(color);
            painter.setPen(Qt::NoPen);
            g.circle(5, 12, 2);
            g.circle(12, 12, 2);
            g.circle(19, 12, 2);
            break;
        case ShellGlyph::preview: {
            QPainterPath eye;
            // A control point at y = 2 lifts the lid only to y = 7, leaving room for the pupil,
            // which spans 9 to 15.
            eye.moveTo(g.at(2, 12));
            eye.quadTo(g.at(12, 2), g.at(22, 12));
            eye.quadTo(g.at(12, 22), g.at(2, 12));
            painter.drawPath(eye);
            g.circle(12, 12, 3);
            break;
        }
        case ShellGlyph::unfold:
            g.poly({{7, 9}, {12, 4}, {17, 9}});
            g.poly({{7, 15}, {12, 20}, {17, 15}});
            break;
    }
    painter.restore();
}

}  // namespace tarvello::app
