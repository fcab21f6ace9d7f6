#include "tv_viz/atoms/audio_level_scale.hpp"

#include <algorithm>
#include <cmath>

namespace tarvello::viz {

double speechLevelToVisualHeight(double x) {
    if (!std::isfinite(x) || x <= 0) return 0.04;
    const double v = std::clamp(x, 1e-8, 1.0);
    const double db = 20 * std::log10(v);
    const double n = std::clamp((db + 64) / 38, 0.0, 1.0);
    const double h = n >= 1 ? 1.0 : std::pow(n, 0.72);
    return std::max(h, 0.04);
}

}  // namespace tarvello::viz
