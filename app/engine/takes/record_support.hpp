#pragma once
// What the take records share: the argument of copyWith that tells a left-out field from
// one set to none, the records' debug texts ("Capture(id: 4, title: ...)") and their hashes.

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace tarvello::app {

// A copyWith argument: left out keeps the field; given, even as none, replaces it.
template <class T>
class Omittable {
  public:
    Omittable() = default;
    template <class U>
    requires std::constructible_from<T, U&&> &&
        (!std::same_as<std::remove_cvref_t<U>, Omittable>)Omittable(U&& value)
        : value_(std::forward<U>(value)), given_(true) {}

    bool given() const { return given_; }
    const T& value() const { return value_; }
    // The given value, else `current`.
    T valueOr(const T& current) const { return given_ ? value_ : current; }

  private:
    T value_{};
    bool given_ = false;
};

// An empty JSON object, for records' defaults. Built out of line: building one in a default
// member initializer makes every object that includes the record instantiate the library's
// list constructor.
nlohmann::ordered_json emptyJsonObject();

// ---- debug texts: a value as the records' text forms write it --------------

void appendDebugText(std::string& out, const std::string& value);
void appendDebugText(std::string& out, const QString& value);
void appendDebugText(std::string& out, bool value);
void appendDebugText(std::string& out, double value);                         // 1.5, 2.0
void appendDebugText(std::string& out, const QDateTime& value);               // ISO-8601, UTC, ms
void appendDebugText(std::string& out, std::chrono::milliseconds value);      // 0:00:01.500000
void appendDebugText(std::string& out, const nlohmann::ordered_json& value);  // {key: value}, [a, b]
template <std::integral T>
requires(!std::same_as<T, bool>) void appendDebugText(std::string& out, T value);
template <class E>
requires std::is_enum_v<E>
void appendDebugText(std::string& out, E value);
template <class T>
void appendDebugText(std::string& out, const std::optional<T>& value);
template <class T>
void appendDebugText(std::string& out, const std::vector<T>& values);
template <class K, class V>
void appendDebugText(std::string& out, const std::map<K, V>& values);

template <std::integral T>
requires(!std::same_as<T, bool>) void appendDebugText(std::string& out, T value) {
    out += std::to_string(value);
}
// Enumerations write "Type.value" through their own debugText.
template <class E>
requires std::is_enum_v<E>
void appendDebugText(std::string& out, E value) {
    out += debugText(value);
}
template <class T>
void appendDebugText(std::string& out, const std::optional<T>& value) {
    if (value)
        appendDebugText(out, *value);
    else
        out += "null";
}
template <class T>
void appendDebugText(std::string& out, const std::vector<T>& values) {
    out += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) out += ", ";
        appendDebugText(out, values[i]);
    }
    out += ']';
}
template <class K, class V>
void appendDebugText(std::string& out, const std::map<K, V>& values) {
    out += '{';
    bool first = true;
    for (const auto& [key, value] : values) {
        if (!first) out += ", ";
        first = false;
        appendDebugText(out, key);
        out += ": ";
        appendDebugText(out, value);
    }
    out += '}';
}

// "Name(field: value, field: value)", fields in declaration order.
class RecordText {
  public:
    explicit RecordText(std::string_view name) : text_(name) { text_ += '('; }
    template <class T>
    RecordText& operator()(std::string_view field, const T& value) {
        if (text_.back() != '(') text_ += ", ";
        text_ += field;
        text_ += ": ";
        appendDebugText(text_, value);
        return *this;
    }
    std::string str() const { return text_ + ')'; }

  private:
    std::string text_;
};

// ---- hashes: consistent with the records' equality ------------------------

inline std::size_t hashCombine(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

std::size_t hashOf(const std::string& value);
std::size_t hashOf(const QString& value);
std::size_t hashOf(bool value);
std::size_t hashOf(double value);
std::size_t hashOf(const QDateTime& value);  // the instant, as equality compares it
std::size_t hashOf(std::chrono::milliseconds value);
std::size_t hashOf(const nlohmann::ordered_json& value);  // object keys in any order hash alike
template <std::integral T>
requires(!std::same_as<T, bool>) std::size_t hashOf(T value);
template <class E>
requires std::is_enum_v<E> std::size_t hashOf(E value);
template <class T>
std::size_t hashOf(const std::optional<T>& value);
template <class T>
std::size_t hashOf(const std::vector<T>& values);
template <class K, class V>
std::size_t hashOf(const std::map<K, V>& values);

template <std::integral T>
requires(!std::same_as<T, bool>) std::size_t hashOf(T value) {
    return std::hash<std::int64_t>{}(static_cast<std::int64_t>(value));
}
template <class E>
requires std::is_enum_v<E> std::size_t hashOf(E value) {
    return std::hash<std::underlying_type_t<E>>{}(static_cast<std::underlying_type_t<E>>(value));
}
template <class T>
std::size_t hashOf(const std::optional<T>& value) {
    return value ? hashCombine(1, hashOf(*value)) : 0;
}
template <class T>
std::size_t hashOf(const std::vector<T>& values) {
    std::size_t seed = values.size();
    for (const T& v : values) seed = hashCombine(seed, hashOf(v));
    return seed;
}
template <class K, class V>
std::size_t hashOf(const std::map<K, V>& values) {
    std::size_t seed = values.size();
    for (const auto& [key, value] : values) seed = hashCombine(hashCombine(seed, hashOf(key)), hashOf(value));
    return seed;
}

// The record's type name, then each field in declaration order.
class RecordHash {
  public:
    explicit RecordHash(std::string_view typeName) : seed_(std::hash<std::string_view>{}(typeName)) {}
    template <class T>
    RecordHash& operator()(const T& value) {
        seed_ = hashCombine(seed_, hashOf(value));
        return *this;
    }
    std::size_t value() const { return seed_; }

  private:
    std::size_t seed_;
};

}  // namespace tarvello::app
