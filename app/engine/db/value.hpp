#pragma once
// A column slot of an insert or update: absent (leave the column alone) or present, where a
// present empty optional writes NULL.

#include <concepts>
#include <optional>
#include <utility>

namespace tarvello::app {

// A companion slot: absent (leave the column alone) or present with a value. For a nullable
// column the value is an optional, and a present empty optional writes SQL NULL.
template <class T>
class Value {
  public:
    Value() = default;
    template <class U>
    requires std::constructible_from<T, U&&> Value(U&& v)
        : value_(std::forward<U>(v)) {}  // NOLINT: implicit, as designated initialisers want

    static Value absent() { return Value(); }
    bool present() const { return value_.has_value(); }
    const T& value() const { return *value_; }
    bool operator==(const Value&) const = default;

  private:
    std::optional<T> value_;
};

}  // namespace tarvello::app
