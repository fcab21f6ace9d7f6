#pragma once
// Real values to whole numbers as the scoring code counts them.

#include <cmath>
#include <cstdint>
#include <limits>

namespace tarvello::engine {

// Nearest integer, halves away from zero (2.5 -> 3, -0.5 -> -1). Values beyond the
// 64-bit range saturate and NaN gives 0, so no caller meets undefined behaviour.
inline std::int64_t roundHalfAwayFromZero(double value) {
    if (std::isnan(value)) return 0;
    const double rounded = std::round(value);
    if (rounded >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
    if (rounded <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(rounded);
}

}  // namespace tarvello::engine
