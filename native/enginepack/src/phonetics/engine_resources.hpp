#pragma once
// Stand-in for the engine resource bundle until the foundation library lands:
// the same lookup by name and extension, returning the file's bytes or nothing.

#include <optional>
#include <string>
#include <string_view>

namespace tarvello::engine {

std::optional<std::string> readEngineResource(std::string_view name, std::string_view extension);

}  // namespace tarvello::engine
