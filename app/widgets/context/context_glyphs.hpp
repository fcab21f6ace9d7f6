#pragma once

// The small line glyphs of the context controls, painted into a square box.

#include <QColor>
#include <QRectF>

class QPainter;

namespace tarvello::app {

enum class ContextGlyph {
    check,        // a tick
    checkCircle,  // a tick in a filled circle
    arrowForward,
    mic,
    flame,
    ear,
    recordDot,
    speaker,
    warning,  // a filled triangle with an exclamation mark
    unfold,   // an up-down chevron
    refresh,
};

void paintContextGlyph(QPainter& painter, ContextGlyph glyph, const QRectF& box, const QColor& color);

}  // namespace tarvello::app
