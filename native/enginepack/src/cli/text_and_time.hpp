#pragma once
// Small helpers the modes share: trimming settings and lines, and the uptime
// clock that times analyses.

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

namespace tarvello::engine {

// White space and line breaks removed at both ends.
inline std::string trimmedText(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\r\v\f";
    auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

// Seconds on a clock that never jumps.
inline double uptimeSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline std::string threeDecimals(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

}  // namespace tarvello::engine
