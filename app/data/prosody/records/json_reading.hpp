#pragma once
// Typed reads of members of stored and shipped JSON, with one error type for a member of
// the wrong kind.

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

namespace tarvello::app {

// A stored or shipped JSON value held a member of the wrong JSON type.
class JsonTypeError : public std::runtime_error {
  public:
    explicit JsonTypeError(const QString& message);
};

// The member `key` of an object, or none when it is absent or null.
const nlohmann::json* jsonMember(const nlohmann::json& object, const char* key);

// Typed readers: none when absent or null; JsonTypeError when of another type.
std::optional<QString> readText(const nlohmann::json& object, const char* key);
std::optional<double> readNumber(const nlohmann::json& object, const char* key);
// A number truncated toward zero (12.9 → 12), saturated to the int range.
std::optional<int> readTruncatedInt(const nlohmann::json& object, const char* key);
int truncateToInt(double value);
std::optional<bool> readBool(const nlohmann::json& object, const char* key);
// A list member: none when absent or null; JsonTypeError when not a list.
const nlohmann::json* readList(const nlohmann::json& object, const char* key);

// `value` written with `decimals` fixed decimals and read back: 0.12345 → 0.123.
double roundedForStorage(double value, int decimals);

// The text's JSON value, or a discarded value when it is not valid JSON.
nlohmann::json parseJsonOrDiscarded(const QByteArray& text);

}  // namespace tarvello::app
