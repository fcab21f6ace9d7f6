#pragma once

// The glyphs the shared controls and the exercise kinds draw (close, search, chevrons,
// dots, flag, toggles, check, one per exercise kind), painted as vector strokes in the
// caller's colour so they follow the theme and scale without image files.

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
    bolt,
    // One per exercise kind (the checkpoint shows `flag`).
    graphicEq,
    spatialAudio,
    hearing,
    gridView,
    translate,
    tableChart,
    autoAwesome,
    speed,
    straighten,
    chatBubble,
    link,
    menuBook,
    sunny,
    mic,
    // The rewards views: ledger reasons, wallet, shields and their notices.
    today,
    route,
    shield,
    shieldOutlined,
    stars,
    diamond,
    unfoldMore,
    history,
    info,
    cloudOff,
    checkCircle,
    globe,
    deleteBin,
};

void paintIcon(QPainter& painter, TvIcon icon, const QRectF& box, const QColor& color);

}  // namespace tarvello::app
