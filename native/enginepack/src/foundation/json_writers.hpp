#pragma once
// The two JSON text forms the engine prints: one compact line for the stream
// protocol and pretty-printed text for one-shot replies, both with the keys of
// every object sorted by name at every depth.

#include <string>

#include <nlohmann/json.hpp>

namespace tarvello::engine {

// One line with no line feed inside (line breaks in strings are escaped) and no
// trailing newline; the caller adds the "\n" that ends a protocol line.
std::string writeCompactSortedJson(const nlohmann::json& value);
std::string writeCompactSortedJson(const nlohmann::ordered_json& value);

// Indented by two spaces, keys sorted, no trailing newline.
std::string writePrettySortedJson(const nlohmann::json& value);
std::string writePrettySortedJson(const nlohmann::ordered_json& value);

}  // namespace tarvello::engine
