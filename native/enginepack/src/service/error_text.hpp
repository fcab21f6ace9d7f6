#pragma once
// The text form of the engine's typed errors: the case name, then its payload
// in parentheses, e.g. readTimeout(30.0) or daemonError(code: "x", message: "y").

#include <string>
#include <string_view>

namespace tarvello::engine::error_text {

// In double quotes, with quotes, backslashes and line breaks escaped.
std::string quoted(std::string_view text);
// Shortest round-trip decimal form with at least one decimal: 30 -> "30.0".
std::string shortestDouble(double value);

}  // namespace tarvello::engine::error_text
