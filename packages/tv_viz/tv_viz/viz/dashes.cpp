#include "tv_viz/viz/dashes.hpp"

#include <QLineF>
#include <QPainter>
#include <QVarLengthArray>

#include <algorithm>

namespace tarvello::viz {

void paintDashes(QPainter& p, QPointF a, QPointF b, double dash, double period) {
    const QLineF line(a, b);
    const double len = line.length();
    if (len <= 0 || period <= 0) return;
    // One call for all the dashes: the painter's cost is per call far more than per dash.
    QVarLengthArray<QLineF, 64> dashes;
    for (double d = 0; d < len; d += period) {
        const double e = std::min(d + dash, len);
        dashes.append(QLineF(line.pointAt(d / len), line.pointAt(e / len)));
    }
    p.drawLines(dashes.constData(), int(dashes.size()));
}

}  // namespace tarvello::viz
