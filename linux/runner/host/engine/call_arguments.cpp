#include "host/engine/call_arguments.hpp"

#include <cmath>

namespace tarvello::host {

CallArguments::CallArguments(const QVariant& arguments) {
    if (arguments.typeId() == QMetaType::QVariantMap) {
        isMap_ = true;
        map_ = arguments.toMap();
    }
}

std::optional<qint64> exactInteger(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
            return value.toLongLong();
        case QMetaType::Double: {
            const double d = value.toDouble();
            if (std::isfinite(d) && std::floor(d) == d && d >= -9.2e18 && d <= 9.2e18) return qint64(d);
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

std::optional<double> anyNumber(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Double:
            return value.toDouble();
        default:
            return std::nullopt;
    }
}

std::optional<QString> CallArguments::text(const QString& key) const {
    const QVariant v = map_.value(key);
    if (v.typeId() == QMetaType::QString) return v.toString();
    return std::nullopt;
}

std::optional<bool> CallArguments::boolean(const QString& key) const {
    const QVariant v = map_.value(key);
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    return std::nullopt;
}

std::optional<qint64> CallArguments::integer(const QString& key) const {
    return exactInteger(map_.value(key));
}

std::optional<double> CallArguments::number(const QString& key) const {
    return anyNumber(map_.value(key));
}

std::optional<QStringList> CallArguments::textList(const QString& key) const {
    const QVariant v = map_.value(key);
    if (v.typeId() != QMetaType::QVariantList) return std::nullopt;
    QStringList out;
    for (const QVariant& e : v.toList()) {
        if (e.typeId() != QMetaType::QString) return std::nullopt;
        out.append(e.toString());
    }
    return out;
}

}  // namespace tarvello::host
