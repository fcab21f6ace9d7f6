#include "services/audio/hesitation_ratio.hpp"

#include <algorithm>
#include <cmath>

namespace tarvello::app {

std::optional<double> hesitationRatioFromDebug(const nlohmann::json* debug) {
    if (!debug || !debug->is_object()) return std::nullopt;
    const auto it = debug->find("gop_competitor_blank_frame_ratio");
    if (it == debug->end() || !it->is_number()) return std::nullopt;
    const double value = it->get<double>();
    if (!std::isfinite(value)) return std::nullopt;
    return std::clamp(value, 0.0, 1.0);
}

}  // namespace tarvello::app
