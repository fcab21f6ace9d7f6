/*
 * Supplies the non-template overloads that turn single values into debug text and hashes. The
 * templates in the header for optionals, vectors and maps call back into these for their elements,
 * and RecordText and RecordHash call them for each field. Text is appended to the caller's string,
 * so nested values build up in one buffer.
 */
#include "engine/takes/record_support.hpp"

#include <QHashFunctions>

#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/takes/take_records.hpp"

namespace tarvello::app {

void appendDebugText(std::string& out, const std::string& value) {
    out += value;
}
void appendDebugText(std::string& out, const QString& value) {
    out += value.toStdString();
}
// A string literal would also land here, because pointer to bool is a standard conversion and
// beats building a std::string; pass a std::string for text.
void appendDebugText(std::string& out, bool value) {
    out += value ? "true" : "false";
}
void appendDebugText(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value > 0 ? "Infinity" : "-Infinity";
        return;
    }
    char buffer[32];
    // Gives the shortest digits that read back as the same double, without a terminating zero, so
    // the text ends at the returned pointer. 2.0 comes out as "2" and gets ".0" below; 1e+20 holds
    // an "e" and stays as it is.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    out += text;
    // A whole number still reads as a double.
    if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}
void appendDebugText(std::string& out, const QDateTime& value) {
    out += isoUtc(value);
}
void appendDebugText(std::string& out, std::chrono::milliseconds value) {
    const std::int64_t ms = value.count();
    // The sign is split off first because % keeps it in C++ and would put a minus in every part.
    // -1500 ms gives "-0:00:01.500000"; hours do not wrap into days, so 25 hours reads
    // "25:00:00.000000".
    const std::int64_t magnitude = ms < 0 ? -ms : ms;
    char buffer[48];
    std::snprintf(
        buffer, sizeof buffer, "%s%lld:%02lld:%02lld.%06lld", ms < 0 ? "-" : "",
        static_cast<long long>(magnitude / 3'600'000), static_cast<long long>(magnitude / 60'000 % 60),
        static_cast<long long>(magnitude / 1000 % 60), static_cast<long long>(magnitude % 1000 * 1000));
    out += buffer;
}
nlohmann::ordered_json emptyJsonObject() {
    return nlohmann::ordered_json::object();
}

void appendDebugText(std::string& out, const nlohmann::ordered_json& value) {
    if (value.is_object()) {
        out += '{';
        bool first = true;
        for (const auto& [key, item] : value.items()) {
            if (!first) out += ", ";
            first = false;
            out += key;
            out += ": ";
            appendDebugText(out, item);
        }
        out += '}';
    } else if (value.is_array()) {
        out += '[';
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (i) out += ", ";
            appendDebugText(out, value[i]);
        }
        out += ']';
    } else if (value.is_string()) {
        out += value.get<std::string>();
    } else if (value.is_number_float()) {
        // Uses the double overload because dump() would write NaN and infinities as null.
        appendDebugText(out, value.get<double>());
    } else {
        // Integers, booleans and null are left for dump().
        out += value.dump();
    }
}

std::size_t hashOf(const std::string& value) {
    return std::hash<std::string>{}(value);
}
std::size_t hashOf(const QString& value) {
    return qHash(value);
}
std::size_t hashOf(bool value) {
    return value ? 1 : 2;
}
std::size_t hashOf(double value) {
    return std::hash<double>{}(value == 0.0 ? 0.0 : value);  // -0.0 equals 0.0
}
// Times in different zones that mark the same instant hash alike; invalid ones all give 0.
std::size_t hashOf(const QDateTime& value) {
    return value.isValid() ? std::hash<std::int64_t>{}(value.toMSecsSinceEpoch()) : 0;
}
std::size_t hashOf(std::chrono::milliseconds value) {
    return std::hash<std::int64_t>{}(value.count());
}
// {"b":1,"a":2} and {"a":2,"b":1} both convert to the same sorted object, nested objects included,
// at the cost of a full copy. Array order still counts.
std::size_t hashOf(const nlohmann::ordered_json& value) {
    // The sorted form: equality of details ignores key order.
    return std::hash<nlohmann::json>{}(nlohmann::json(value));
}

}  // namespace tarvello::app
