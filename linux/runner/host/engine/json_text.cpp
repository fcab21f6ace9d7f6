#include "host/engine/json_text.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <cmath>

namespace tarvello::host {
namespace {

std::optional<QJsonValue> toJson(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            return QJsonValue(QJsonValue::Null);
        case QMetaType::Bool:
            return QJsonValue(v.toBool());
        case QMetaType::Int:
        case QMetaType::LongLong:
            return QJsonValue(v.toLongLong());
        case QMetaType::Double: {
            const double d = v.toDouble();
            if (!std::isfinite(d)) return std::nullopt;
            return QJsonValue(d);
        }
        case QMetaType::QString:
            return QJsonValue(v.toString());
        case QMetaType::QStringList:
            return QJsonValue(QJsonArray::fromStringList(v.toStringList()));
        case QMetaType::QVariantList: {
            QJsonArray array;
            for (const QVariant& e : v.toList()) {
                auto j = toJson(e);
                if (!j) return std::nullopt;
                array.append(*j);
            }
            return QJsonValue(array);
        }
        case QMetaType::QVariantMap: {
            QJsonObject object;
            const QVariantMap map = v.toMap();
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                auto j = toJson(it.value());
                if (!j) return std::nullopt;
                object.insert(it.key(), *j);
            }
            return QJsonValue(object);
        }
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<QByteArray> compactJson(const QVariant& value) {
    const auto j = toJson(value);
    if (!j) return std::nullopt;
    if (j->isObject()) return QJsonDocument(j->toObject()).toJson(QJsonDocument::Compact);
    if (j->isArray()) return QJsonDocument(j->toArray()).toJson(QJsonDocument::Compact);
    return std::nullopt;
}

QString shortestDecimal(double value) {
    QString s = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (std::isfinite(value) && !s.contains('.') && !s.contains('e')) s += QStringLiteral(".0");
    return s;
}

QString jsonStringLiteral(const QString& text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

}  // namespace tarvello::host
