#pragma once
// Reading the JSON files of a model folder.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tarvello::engine::ModelFolderJson {

// The file's JSON object, or none when it cannot be read, is not JSON or not an object.
std::optional<nlohmann::json> readObject(const std::string& path);

// A number as a signed 64-bit integer (fractions dropped); none for other values
// and numbers outside the range.
std::optional<int64_t> integer(const nlohmann::json& value);

// object[first][second] when it is a number, else the fallback.
double number(const nlohmann::json& object, const char* first, const char* second, double fallback);
// The same as a 32-bit float; a value beyond its range becomes an infinity.
float number32(const nlohmann::json& object, const char* first, const char* second, double fallback);

}  // namespace tarvello::engine::ModelFolderJson
