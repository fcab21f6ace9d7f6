#include "foundation/json_writers.hpp"

namespace tarvello::engine {
namespace {

// nlohmann::json keeps its objects in std::map, so its keys are always sorted;
// an ordered document is converted first. Invalid UTF-8 in a string (say from a
// recogniser) is replaced rather than failing the whole reply.
std::string dump(const nlohmann::json& value, int indent) {
    return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string writeCompactSortedJson(const nlohmann::json& value) {
    return dump(value, -1);
}
std::string writeCompactSortedJson(const nlohmann::ordered_json& value) {
    return dump(nlohmann::json(value), -1);
}

std::string writePrettySortedJson(const nlohmann::json& value) {
    return dump(value, 2);
}
std::string writePrettySortedJson(const nlohmann::ordered_json& value) {
    return dump(nlohmann::json(value), 2);
}

}  // namespace tarvello::engine
