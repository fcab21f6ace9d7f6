#pragma once
// Typed reads of a channel call's argument map. A value of the wrong type reads
// as absent; numbers convert between integer and floating point only when the
// value is exact in the wanted type (2.0 reads as 2, 2.5 does not).
#include <QStringList>
#include <QVariant>
#include <optional>

namespace tarvello::host {

class CallArguments {
  public:
    explicit CallArguments(const QVariant& arguments);
    bool isMap() const { return isMap_; }
    const QVariantMap& map() const { return map_; }

    std::optional<QString> text(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;
    std::optional<qint64> integer(const QString& key) const;
    std::optional<double> number(const QString& key) const;
    // A list whose every element is a text.
    std::optional<QStringList> textList(const QString& key) const;

  private:
    bool isMap_ = false;
    QVariantMap map_;
};

std::optional<qint64> exactInteger(const QVariant& value);
std::optional<double> anyNumber(const QVariant& value);

}  // namespace tarvello::host
