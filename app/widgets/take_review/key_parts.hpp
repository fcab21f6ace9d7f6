#pragma once

// Cache keys made of free texts (expected sentences, paths, voice names) that may hold any
// character: each part is written as its length, a colon and the part itself, so no two
// different lists of parts give the same key.

#include <QString>
#include <QStringList>

namespace tarvello::app {

inline QString encodeKeyParts(const QStringList& parts) {
    QString key;
    for (const QString& part : parts) {
        key += QString::number(part.size());
        key += QLatin1Char(':');
        key += part;
    }
    return key;
}

}  // namespace tarvello::app
