#pragma once

// Strict readers of the bundled model assets: a required key that is missing, or any key
// whose value has the wrong kind, fails the whole read with ModelAssetError naming the key.
// A null value counts as absent.

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/client/engine_errors.hpp"

namespace tarvello::app {

// A bundled model asset (catalogue, distribution manifest) that cannot be read.
class ModelAssetError : public EngineBridgeError {
    using EngineBridgeError::EngineBridgeError;
};

namespace modeljson {

using Json = nlohmann::json;

inline const Json* field(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

[[noreturn]] inline void fail(const QString& where, const char* key, const char* kind) {
    throw ModelAssetError(
        QStringLiteral("%1.%2 must be %3").arg(where, QString::fromUtf8(key), QString::fromUtf8(kind)));
}

inline const Json& object(const Json& value, const QString& where) {
    if (!value.is_object()) throw ModelAssetError(where + QStringLiteral(" must be an object"));
    return value;
}

inline std::optional<QString> optText(const Json& object, const char* key, const QString& where) {
    const Json* v = field(object, key);
    if (v == nullptr) return std::nullopt;
    if (!v->is_string()) fail(where, key, "a text");
    return QString::fromStdString(v->get<std::string>());
}

inline QString text(const Json& object, const char* key, const QString& where) {
    auto v = optText(object, key, where);
    if (!v) fail(where, key, "present");
    return *v;
}

inline std::optional<qint64> optInteger(const Json& object, const char* key, const QString& where) {
    const Json* v = field(object, key);
    if (v == nullptr) return std::nullopt;
    if (v->is_number_integer()) return v->get<qint64>();
    if (v->is_number_float()) return static_cast<qint64>(v->get<double>());  // toward zero
    fail(where, key, "a number");
}

inline qint64 integer(const Json& object, const char* key, const QString& where) {
    auto v = optInteger(object, key, where);
    if (!v) fail(where, key, "present");
    return *v;
}

inline std::optional<bool> optBool(const Json& object, const char* key, const QString& where) {
    const Json* v = field(object, key);
    if (v == nullptr) return std::nullopt;
    if (!v->is_boolean()) fail(where, key, "a boolean");
    return v->get<bool>();
}

inline const Json* optArray(const Json& object, const char* key, const QString& where) {
    const Json* v = field(object, key);
    if (v != nullptr && !v->is_array()) fail(where, key, "an array");
    return v;
}

inline const Json& array(const Json& object, const char* key, const QString& where) {
    const Json* v = optArray(object, key, where);
    if (v == nullptr) fail(where, key, "present");
    return *v;
}

inline std::optional<QStringList> optTexts(const Json& object, const char* key, const QString& where) {
    const Json* v = optArray(object, key, where);
    if (v == nullptr) return std::nullopt;
    QStringList out;
    for (const Json& item : *v) {
        if (!item.is_string()) fail(where, key, "an array of texts");
        out.append(QString::fromStdString(item.get<std::string>()));
    }
    return out;
}

inline QList<int> integers(const Json& object, const char* key, const QString& where) {
    QList<int> out;
    for (const Json& item : array(object, key, where)) {
        if (!item.is_number()) fail(where, key, "an array of integers");
        out.append(item.is_number_integer() ? item.get<int>() : static_cast<int>(item.get<double>()));
    }
    return out;
}

// Decodes the asset text; invalid JSON is a ModelAssetError too.
inline Json decode(const QByteArray& text, const QString& what) {
    try {
        return Json::parse(text.constData(), text.constData() + text.size());
    } catch (const Json::exception& e) {
        throw ModelAssetError(what + QStringLiteral(" is not valid JSON: ") + QString::fromUtf8(e.what()));
    }
}

}  // namespace modeljson
}  // namespace tarvello::app
