/*
 * Converts between parsed JSON and the engine's JSON value, and defines its kinds, equality and
 * hash. Reading through fromJson brings numbers to one form, while constructors keep what they are
 * given, so unsigned and non-finite numbers can also be held; toJson turns the latter into null.
 * Equality and the hash have to change together, because values that compare equal must hash
 * alike.
 */
#include "foundation/any_codable.hpp"

#include <cmath>
#include <limits>
#include <string>

#include "foundation/json_numbers.hpp"

namespace tarvello::engine {
namespace {

using Json = nlohmann::json;

// Two to the 63rd is exact as a double, while the largest signed 64-bit integer is not and would
// round up to it. The upper bound is therefore tested with a strict less-than.
constexpr double kTwoTo63 = 9223372036854775808.0;

bool isIntegerKind(const Json& json) {
    // True for both signed and unsigned storage in nlohmann::json.
    return json.is_number_integer();
}

Json normalised(const Json& json, int depth) {
    // Depth counts the enclosing containers, starting at 0, so 200 nested levels pass and the
    // 201st throws. Testing before descending bounds the recursion; plain values are not limited.
    if ((json.is_array() || json.is_object()) && depth >= AnyCodable::kMaxNestingDepth)
        throw AnyCodableError("nested deeper than " + std::to_string(AnyCodable::kMaxNestingDepth) +
                              " levels");
    switch (json.type()) {
        case Json::value_t::null:
        case Json::value_t::boolean:
        case Json::value_t::number_integer:
        case Json::value_t::string:
            return json;
        case Json::value_t::number_unsigned: {
            auto value = json.get<std::uint64_t>();
            // The parser stores non-negative whole numbers as unsigned, so 5 becomes signed here.
            // From 9223372036854775808 up, the value becomes a double and may lose its low digits.
            if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                return static_cast<std::int64_t>(value);
            return static_cast<double>(value);
        }
        case Json::value_t::number_float: {
            double value = json.get<double>();
            // 3.0 becomes the integer 3, while 2.5 stays a double. The range test has to precede
            // the cast, which is undefined for values that don't fit; the lower bound itself does
            // fit.
            if (std::isfinite(value) && std::trunc(value) == value && value >= -kTwoTo63 && value < kTwoTo63)
                return static_cast<std::int64_t>(value);
            return value;
        }
        case Json::value_t::array: {
            Json out = Json::array();
            for (const auto& element : json) out.push_back(normalised(element, depth + 1));
            return out;
        }
        case Json::value_t::object: {
            Json out = Json::object();
            for (const auto& [key, element] : json.items()) out[key] = normalised(element, depth + 1);
            return out;
        }
        default:
            throw AnyCodableError();
    }
}

Json writable(const Json& json) {
    if (json.is_number_float()) return std::isfinite(json.get<double>()) ? json : Json(nullptr);
    if (json.is_array()) {
        Json out = Json::array();
        for (const auto& element : json) out.push_back(writable(element));
        return out;
    }
    if (json.is_object()) {
        Json out = Json::object();
        for (const auto& [key, element] : json.items()) out[key] = writable(element);
        return out;
    }
    return json;
}

bool sameValue(const Json& a, const Json& b) {
    if (isIntegerKind(a) && isIntegerKind(b)) {
        // Constructors can store unsigned values, so 5 may be held in either form and must still
        // match. Checking the sign first keeps -1 from equalling 18446744073709551615, which a
        // bare cast would allow.
        if (a.is_number_unsigned() != b.is_number_unsigned()) {
            // Only equal when both lie in the common range.
            const Json& u = a.is_number_unsigned() ? a : b;
            const Json& s = a.is_number_unsigned() ? b : a;
            auto sv = s.get<std::int64_t>();
            return sv >= 0 && static_cast<std::uint64_t>(sv) == u.get<std::uint64_t>();
        }
        return a == b;
    }
    // Integer 1 and double 1.0 part here; the library's own comparison would call them equal.
    if (a.type() != b.type()) return false;
    switch (a.type()) {
        case Json::value_t::number_float:
            // NaN differs even from itself, so a value containing one is not equal to its own
            // copy.
            return a.get<double>() == b.get<double>();
        case Json::value_t::array:
            if (a.size() != b.size()) return false;
            for (std::size_t i = 0; i < a.size(); ++i)
                if (!sameValue(a[i], b[i])) return false;
            return true;
        case Json::value_t::object: {
            if (a.size() != b.size()) return false;
            // Objects iterate in sorted key order, so equal ones line up pair by pair. The size
            // check above keeps the second iterator within range.
            for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
                if (ia.key() != ib.key() || !sameValue(ia.value(), ib.value())) return false;
            return true;
        }
        default:
            return a == b;
    }
}

}  // namespace

AnyCodable::AnyCodable(float value) : value_(floatAsJsonDouble(value)) {}

// Elements are copied as held, without normalising: a double 2.0 stays a double here, but would
// become an integer through fromJson.
AnyCodable::AnyCodable(const Array& values) : value_(Json::array()) {
    for (const auto& element : values) value_.push_back(element.value_);
}

AnyCodable::AnyCodable(const Object& values) : value_(Json::object()) {
    for (const auto& [key, element] : values) value_[key] = element.value_;
}

AnyCodable AnyCodable::fromJson(const nlohmann::json& json) {
    AnyCodable out;
    out.value_ = normalised(json, 0);
    return out;
}

nlohmann::json AnyCodable::toJson() const {
    return writable(value_);
}

AnyCodable::Kind AnyCodable::kind() const {
    switch (value_.type()) {
        case Json::value_t::boolean:
            return Kind::boolean;
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return Kind::integer;
        case Json::value_t::number_float:
            return Kind::number;
        case Json::value_t::string:
            return Kind::string;
        case Json::value_t::array:
            return Kind::array;
        case Json::value_t::object:
            return Kind::object;
        default:
            return Kind::null;
    }
}

std::optional<bool> AnyCodable::boolValue() const {
    if (!value_.is_boolean()) return std::nullopt;
    return value_.get<bool>();
}

std::optional<std::int64_t> AnyCodable::intValue() const {
    // Unsigned storage also answers yes to is_number_integer, so it is excluded here and
    // range-checked below. A value above the signed range gives nullopt even though kind() says
    // integer.
    if (value_.is_number_integer() && !value_.is_number_unsigned()) return value_.get<std::int64_t>();
    if (value_.is_number_unsigned()) {
        auto value = value_.get<std::uint64_t>();
        if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return static_cast<std::int64_t>(value);
    }
    return std::nullopt;
}

std::optional<double> AnyCodable::doubleValue() const {
    // A 3.0 read by fromJson is held as an integer and gives nullopt here, so callers that accept
    // any number must try intValue too.
    if (!value_.is_number_float()) return std::nullopt;
    return value_.get<double>();
}

std::optional<std::string> AnyCodable::stringValue() const {
    if (!value_.is_string()) return std::nullopt;
    return value_.get<std::string>();
}

std::optional<AnyCodable::Array> AnyCodable::arrayValue() const {
    if (!value_.is_array()) return std::nullopt;
    Array out;
    for (const auto& element : value_) {
        AnyCodable item;
        item.value_ = element;
        out.push_back(std::move(item));
    }
    return out;
}

std::optional<AnyCodable::Object> AnyCodable::objectValue() const {
    if (!value_.is_object()) return std::nullopt;
    Object out;
    for (const auto& [key, element] : value_.items()) {
        AnyCodable item;
        item.value_ = element;
        out.emplace(key, std::move(item));
    }
    return out;
}

bool AnyCodable::operator==(const AnyCodable& other) const {
    return sameValue(value_, other.value_);
}

}  // namespace tarvello::engine

std::size_t std::hash<tarvello::engine::AnyCodable>::operator()(
    const tarvello::engine::AnyCodable& value) const noexcept {
    using Kind = tarvello::engine::AnyCodable::Kind;
    const auto& raw = value.raw();
    switch (value.kind()) {
        case Kind::boolean:
            return std::hash<bool>{}(raw.get<bool>());
        case Kind::integer:
            // Signed and unsigned forms of one value hash alike, as they compare equal.
            return raw.is_number_unsigned()
                       ? std::hash<std::uint64_t>{}(raw.get<std::uint64_t>())
                       : std::hash<std::uint64_t>{}(static_cast<std::uint64_t>(raw.get<std::int64_t>()));
        case Kind::number: {
            double number = raw.get<double>();
            // 0.0 and -0.0 compare equal, so they share one hash.
            return number == 0.0 ? std::hash<std::uint64_t>{}(0) : std::hash<double>{}(number);
        }
        case Kind::string:
            return std::hash<std::string>{}(raw.get_ref<const std::string&>());
        default:
            // Null, arrays and objects all share this hash. That is valid, since equality still
            // tells them apart, but a hash table with many such keys slows to a linear search.
            return std::hash<std::int64_t>{}(0);
    }
}
