#pragma once
// The engine's JSON value: any JSON value whose shape no record fixes
// (debug maps, raw sidecar replies). Held as nlohmann::json.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarvello::engine {

// Raised when a JSON value has no kind the value type can hold.
class AnyCodableError : public std::runtime_error {
  public:
    AnyCodableError() : std::runtime_error("AnyCodable: unsupported JSON value") {}
    explicit AnyCodableError(const std::string& detail) : std::runtime_error("AnyCodable: " + detail) {}
};

class AnyCodable {
  public:
    enum class Kind { null, boolean, integer, number, string, array, object };
    using Array = std::vector<AnyCodable>;
    using Object = std::map<std::string, AnyCodable>;

    AnyCodable() = default;  // null
    AnyCodable(std::nullptr_t) {}
    AnyCodable(std::nullopt_t) {}
    AnyCodable(bool value) : value_(value) {}
    template <std::integral I>
    requires(!std::same_as<I, bool> && !std::same_as<I, char>) AnyCodable(I value) {
        if constexpr (std::is_signed_v<I>)
            value_ = static_cast<std::int64_t>(value);
        else
            value_ = static_cast<std::uint64_t>(value);
    }
    AnyCodable(double value) : value_(value) {}
    AnyCodable(float value);
    AnyCodable(std::string value) : value_(std::move(value)) {}
    AnyCodable(std::string_view value) : value_(std::string(value)) {}
    AnyCodable(const char* value) : value_(std::string(value)) {}
    AnyCodable(const Array& values);
    AnyCodable(const Object& values);
    template <class T>
    AnyCodable(const std::optional<T>& value) {
        if (value) *this = AnyCodable(*value);
    }

    // Arrays and objects nested deeper than this are refused: reading them recurses, and
    // a sidecar reply of nothing but brackets would otherwise overflow the stack.
    static constexpr int kMaxNestingDepth = 200;

    // Reads one JSON value: a whole number within the signed 64-bit range becomes
    // an integer, any other number a double. Throws AnyCodableError, also for
    // nesting deeper than kMaxNestingDepth.
    static AnyCodable fromJson(const nlohmann::json& json);
    // Writes the value; a non-finite number anywhere inside becomes null.
    nlohmann::json toJson() const;

    Kind kind() const;
    bool isNull() const { return value_.is_null(); }
    std::optional<bool> boolValue() const;
    std::optional<std::int64_t> intValue() const;  // integers within the signed range
    std::optional<double> doubleValue() const;     // doubles only, not integers
    std::optional<std::string> stringValue() const;
    std::optional<Array> arrayValue() const;
    std::optional<Object> objectValue() const;
    // The held value as read or built (non-finite numbers still in place).
    const nlohmann::json& raw() const { return value_; }

    // Kinds never compare equal to each other: integer 1 differs from double 1.0.
    bool operator==(const AnyCodable& other) const;

  private:
    nlohmann::json value_;
};

}  // namespace tarvello::engine

template <>
struct std::hash<tarvello::engine::AnyCodable> {
    std::size_t operator()(const tarvello::engine::AnyCodable& value) const noexcept;
};
