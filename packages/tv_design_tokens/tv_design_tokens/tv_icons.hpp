#pragma once

// The glyphs the shared controls and the exercise kinds draw (close, search, chevrons,
// dots, flag, toggles, check, one per exercise kind), painted as vector strokes in the
// caller's colour so they follow the theme and scale without image files.

#include <QColor>
#include <QIcon>
#include <QRectF>

#include "tv_kit_base/tv_icon.hpp"

class QPainter;

// The design kit keeps the App's namespace, where the App's headers declare and call these names.
namespace tarvello::app {

void paintIcon(QPainter& painter, TvIcon icon, const QRectF& box, const QColor& color);
// The glyph as an icon `size` logical pixels square for a toolkit button or menu entry, drawn at
// `ratio` device pixels per logical pixel.
QIcon iconImage(TvIcon icon, const QColor& color, qreal ratio = 2.0, int size = 18);

}  // namespace tarvello::app
