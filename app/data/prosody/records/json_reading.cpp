#include "data/prosody/records/json_reading.hpp"

#include <QByteArray>
#include <cmath>
#include <limits>

namespace tarvello::app {

JsonTypeError::JsonTypeError(const QString& message) : std::runtime_error(message.toStdString()) {}

const nlohmann::json* jsonMember(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return nullptr;
    }
    return &*found;
}

std::optional<QString> readText(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = jsonMember(object, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        throw JsonTypeError(QStringLiteral("\"%1\" must be a text").arg(QLatin1String(key)));
    }
    return QString::fromStdString(value->get<std::string>());
}

std::optional<double> readNumber(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = jsonMember(object, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_number()) {
        throw JsonTypeError(QStringLiteral("\"%1\" must be a number").arg(QLatin1String(key)));
    }
    return value->get<double>();
}

int truncateToInt(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    const double truncated = std::trunc(value);
    if (truncated >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (truncated <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(truncated);
}

std::optional<int> readTruncatedInt(const nlohmann::json& object, const char* key) {
    const std::optional<double> number = readNumber(object, key);
    if (!number) {
        return std::nullopt;
    }
    return truncateToInt(*number);
}

std::optional<bool> readBool(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = jsonMember(object, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_boolean()) {
        throw JsonTypeError(QStringLiteral("\"%1\" must be a boolean").arg(QLatin1String(key)));
    }
    return value->get<bool>();
}

const nlohmann::json* readList(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = jsonMember(object, key);
    if (value != nullptr && !value->is_array()) {
        throw JsonTypeError(QStringLiteral("\"%1\" must be a list").arg(QLatin1String(key)));
    }
    return value;
}

double roundedForStorage(double value, int decimals) {
    return QString::number(value, 'f', decimals).toDouble();
}

nlohmann::json parseJsonOrDiscarded(const QByteArray& text) {
    return nlohmann::json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
}

}  // namespace tarvello::app
