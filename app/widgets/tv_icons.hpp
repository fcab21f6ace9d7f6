#pragma once

// The few glyphs the shared controls draw (close, search, chevrons, dots, flag,
// toggles, check), painted as vector strokes in the caller's colour so they follow
// the theme and scale without image files.

#include <QColor>
#include <QRectF>

class QPainter;

namespace tarvello::app {

enum class TvIcon {
    close,
    search,
    expandMore,
    arrowDropDown,
    more,
    flag,
    toggleOn,
    toggleOff,
    check,
    play,
    volume,
    pause,
    restart,
    repeat,
    minus,
    plus,
    volumeOff,
    bolt
};

void paintIcon(QPainter& painter, TvIcon icon, const QRectF& box, const QColor& color);

}  // namespace tarvello::app
