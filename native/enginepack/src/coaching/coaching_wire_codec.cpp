#include "coaching/coaching_wire_codec.hpp"

#include <string>

#include <nlohmann/json.hpp>

#include "foundation/json_writers.hpp"

namespace tarvello::engine::CoachingWireCodec {
namespace {

bool isAsciiUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool isAsciiLower(char c) {
    return c >= 'a' && c <= 'z';
}

// The key a record's field table uses for an incoming key: the incoming key is
// matched by field name, and every field's key is the snake_case form of its name.
std::string fieldKeyFor(std::string_view incoming) {
    return convertToSnakeCase(convertFromSnakeCase(incoming));
}

// Rewrites the keys of every object, at every depth. When two keys land on the
// same field the first in key order is kept. Recurses once per level, so nesting
// beyond the engine's JSON limit is refused rather than overflowing the stack.
nlohmann::json withFieldKeys(const nlohmann::json& value, int depth = 0) {
    if ((value.is_array() || value.is_object()) && depth >= AnyCodable::kMaxNestingDepth)
        throw WireCodingError(
            WireCodingError::Kind::badValue,
            "nested deeper than " + std::to_string(AnyCodable::kMaxNestingDepth) + " levels");
    if (value.is_array()) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& element : value) out.push_back(withFieldKeys(element, depth + 1));
        return out;
    }
    if (!value.is_object()) return value;
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, element] : value.items()) {
        auto converted = fieldKeyFor(key);
        if (!out.contains(converted)) out[converted] = withFieldKeys(element, depth + 1);
    }
    return out;
}

template <class T>
T decode(std::string_view utf8Json) {
    return fromJson<T>(withFieldKeys(wire_detail::parseText(utf8Json)));
}

}  // namespace

std::string convertToSnakeCase(std::string_view fieldName) {
    std::string out;
    out.reserve(fieldName.size() + 4);
    for (char c : fieldName) {
        if (isAsciiUpper(c)) {
            out += '_';
            out += static_cast<char>(c - 'A' + 'a');
        } else {
            out += c;
        }
    }
    return out;
}

std::string convertFromSnakeCase(std::string_view key) {
    auto first = key.find_first_not_of('_');
    if (first == std::string_view::npos) return std::string(key);
    auto last = key.find_last_not_of('_');
    auto body = key.substr(first, last - first + 1);
    if (body.find('_') == std::string_view::npos) return std::string(key);

    std::string out(key.substr(0, first));
    bool upperNext = false;
    for (char c : body) {
        if (c == '_') {
            upperNext = true;
            continue;
        }
        out += (upperNext && isAsciiLower(c)) ? static_cast<char>(c - 'a' + 'A') : c;
        upperNext = false;
    }
    out += key.substr(last + 1);
    return out;
}

CoachingEvidenceWire decodeEvidence(std::string_view utf8Json) {
    return decode<CoachingEvidenceWire>(utf8Json);
}

CoachingContentWire decodeContent(std::string_view utf8Json) {
    return decode<CoachingContentWire>(utf8Json);
}

std::string encodeContent(const CoachingContentWire& content) {
    return writeCompactSortedJson(toJson(content));
}

std::string encodeEvidence(const CoachingEvidenceWire& evidence) {
    return writeCompactSortedJson(toJson(evidence));
}

}  // namespace tarvello::engine::CoachingWireCodec
