#pragma once
// Indexes over the (key, value) rows of the reference tables.

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

namespace tarvello::app {

// An index over (key, value) table rows; a later row replaces an earlier one.
template <typename T>
QHash<QString, T> indexRows(const QList<QPair<QString, T>>& rows) {
    QHash<QString, T> hash;
    for (const auto& [key, value] : rows) {
        hash.insert(key, value);
    }
    return hash;
}

}  // namespace tarvello::app
