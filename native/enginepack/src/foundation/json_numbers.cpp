/*
 * Widens a float by printing its shortest decimal text and parsing that back as a double.
 */
#include "foundation/json_numbers.hpp"

#include <charconv>
#include <cmath>

namespace tarvello::engine {

double floatAsJsonDouble(float value) {
    if (!std::isfinite(value)) return value;
    char text[64];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    // 0.9f prints as "0.9", which parses to the double 0.9.
    if (ec != std::errc{}) return value;
    double widened = value;
    std::from_chars(text, end, widened);
    return widened;
}

}  // namespace tarvello::engine
