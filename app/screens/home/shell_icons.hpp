#pragma once

// The glyphs of the shell's navigation (one per destination) and of its chrome,
// painted as strokes in the caller's colour so they follow the theme.

#include "screens/home/nav_items.hpp"

#include <QColor>
#include <QRectF>

class QPainter;

namespace tarvello::app {

enum class ShellGlyph { chevronLeft, chevronRight, arrowBack, sync, brain, moreDots, unfold, preview };

void paintNavIcon(QPainter& painter, NavIcon icon, const QRectF& box, const QColor& color);
void paintShellGlyph(QPainter& painter, ShellGlyph glyph, const QRectF& box, const QColor& color);

}  // namespace tarvello::app
