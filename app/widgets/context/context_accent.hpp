#pragma once
// The green of the context sheet and its chips: a selected row, the live level, the active mark.

#include <QRgb>

namespace tarvello::app {

inline constexpr QRgb kContextAccent = 0xFF16D488;

}  // namespace tarvello::app
