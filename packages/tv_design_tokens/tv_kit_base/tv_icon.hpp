#pragma once

// The names of the glyphs the App draws: a plain enumeration any floor may name (an exercise
// kind names its icon); tv_icons.hpp paints them.

// The design kit keeps the App's namespace, where the App's headers declare and call these names.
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
    stop,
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
    // The take detail's header actions.
    refresh,
    checklist,
    download,
    copy,
};

}  // namespace tarvello::app
