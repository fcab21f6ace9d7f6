/*
 * Converts loosely typed SQLite values into integers, text, reals and JSON by testing which
 * alternative the variant holds. The readers throw RowReadError with the column's name, while
 * textOf and jsonOf accept null and render it.
 */
#include "engine/db/row_codec.hpp"

#include <charconv>
#include <cmath>

namespace tarvello::app::rowcodec {

std::int64_t readInteger(const SqlValue& v, const std::string& column) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
    if (const auto* d = std::get_if<double>(&v)) {
        // NaN and the infinities have no integer form, so they are refused before the cast; a
        // finite fraction is cut toward zero, 2.9 to 2 and -2.9 to -2.
        if (!std::isfinite(*d))
            throw RowReadError("Cannot read a non-finite number as an integer in " + column);
        return static_cast<std::int64_t>(std::trunc(*d));
    }
    if (const auto* s = std::get_if<std::string>(&v)) {
        std::int64_t out = 0;
        const char* end = s->data() + s->size();
        auto [p, ec] = std::from_chars(s->data(), end, out);
        // The whole text must be a number: "12" gives 12, but "12a" leaves p before end, and " 12"
        // or "+12" fails at its first character.
        if (ec == std::errc() && p == end && !s->empty()) return out;
        throw RowReadError("Cannot read the text \"" + *s + "\" as an integer in " + column);
    }
    throw RowReadError("Null value in " + column);
}

std::string readText(const SqlValue& v, const std::string& column) {
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    if (isNull(v)) throw RowReadError("Null value in " + column);
    return textOf(v);
}

// Text is refused even when it spells a number, unlike in readInteger, and null ends in the same
// error.
double readReal(const SqlValue& v, const std::string& column) {
    if (const auto* d = std::get_if<double>(&v)) return *d;
    if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    throw RowReadError("Cannot read a non-number as a real in " + column);
}

std::string textOf(const SqlValue& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&v)) {
        char buf[64];
        // Without a precision, to_chars writes the shortest text that reads back to the same
        // double, so 0.1 becomes "0.1" and 2.0 becomes "2".
        auto [p, ec] = std::to_chars(buf, buf + sizeof buf, *d);
        return ec == std::errc() ? std::string(buf, p) : std::to_string(*d);
    }
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    return "null";
}

nlohmann::ordered_json jsonOf(const SqlValue& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
    if (const auto* d = std::get_if<double>(&v)) return *d;
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    return nullptr;
}

}  // namespace tarvello::app::rowcodec
