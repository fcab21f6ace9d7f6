#pragma once
// Frequent function words per language family, the evidence for guessing a text's language.

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

namespace tarvello::app {

// Frequent function words per language family, in table order.
const QList<QPair<QString, QSet<QString>>>& functionWordTable();

// The family's set, or null when the table has no row for it.
const QSet<QString>* functionWordsFor(const QString& family);

}  // namespace tarvello::app
