#include "tv_viz/viz/dashes.hpp"

#include <QLineF>
#include <QPainter>

#include <algorithm>

namespace tarvello::viz {

void paintDashes(QPainter& p, QPointF a, QPointF b, double dash, double period) {
    const QLineF line(a, b);
    const double len = line.length();
    if (len <= 0 || period <= 0) return;
    for (double d = 0; d < len; d += period) {
        const double e = std::min(d + dash, len);
        p.drawLine(line.pointAt(d / len), line.pointAt(e / len));
    }
}

}  // namespace tarvello::viz
