/*
 * Turns JSON from a model folder into checked C++ values. File and integer readers answer with an
 * empty optional when the content does not fit, while the nested number readers return the
 * caller's fallback, so bad content leads to no exception for a wrong type.
 */
#include "synthesis/model_folder_json.hpp"

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

namespace tarvello::engine::ModelFolderJson {

std::optional<nlohmann::json> readObject(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return std::nullopt;
    // The false argument turns parse exceptions off; malformed text comes back as a discarded
    // value instead.
    nlohmann::json value = nlohmann::json::parse(bytes.str(), nullptr, false);
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    return value;
}

std::optional<int64_t> integer(const nlohmann::json& value) {
    if (value.is_number_integer()) {
        // Tested before the signed read, which would turn 2^63 into a negative number.
        if (value.is_number_unsigned() && value.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
            return std::nullopt;
        return value.get<int64_t>();
    }
    if (value.is_number_float()) {
        const double d = std::trunc(value.get<double>());
        // The bounds lie just inside the int64 range, about 9.223e18, so the cast below is
        // defined. -1.9 gives -1.
        if (!std::isfinite(d) || d < -9.2e18 || d > 9.2e18) return std::nullopt;
        return static_cast<int64_t>(d);
    }
    return std::nullopt;
}

double number(const nlohmann::json& object, const char* first, const char* second, double fallback) {
    const auto outer = object.find(first);
    if (outer == object.end() || !outer->is_object()) return fallback;
    const auto inner = outer->find(second);
    if (inner == outer->end() || !inner->is_number()) return fallback;
    return inner->get<double>();
}

float number32(const nlohmann::json& object, const char* first, const char* second, double fallback) {
    const double value = number(object, first, second, fallback);
    // Casting a double beyond the float range is undefined, hence the explicit infinity: 1e39
    // becomes +infinity.
    if (std::abs(value) > static_cast<double>(std::numeric_limits<float>::max()))
        return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

}  // namespace tarvello::engine::ModelFolderJson
