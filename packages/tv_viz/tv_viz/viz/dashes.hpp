#pragma once

// Dashed strokes along a segment with the painter's pen: a dash of `dash` every
// `period` from a, the last one cut at b. A segment of length 0 draws nothing.

#include <QPointF>

class QPainter;

namespace tarvello::viz {

void paintDashes(QPainter& painter, QPointF a, QPointF b, double dash, double period);

// The guides of the intonation views: dashes of 4 every 8.
inline void paintDashedSegment(QPainter& painter, QPointF a, QPointF b) {
    paintDashes(painter, a, b, 4, 8);
}

}  // namespace tarvello::viz
