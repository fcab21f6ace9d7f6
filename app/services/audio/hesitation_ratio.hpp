#pragma once

// The engine's share of blank frames, a measure of hesitation, from an analysis
// result's debug map.

#include <nlohmann/json.hpp>

#include <optional>

namespace tarvello::app {

// "gop_competitor_blank_frame_ratio" limited to 0..1; none when the map or the key is
// missing or the value is not a finite number.
std::optional<double> hesitationRatioFromDebug(const nlohmann::json* debug);

}  // namespace tarvello::app
