#pragma once
// The display tables behind language names, labels and flags (table data).

#include <QList>
#include <QPair>
#include <QString>

namespace tarvello::app {

// Display tables, in table order (table data file).
QList<QPair<QString, QString>> russianShortLabelRows();     // family → Cyrillic label
QList<QPair<QString, QString>> uiLanguageNativeNameRows();  // code → native name
QList<QPair<QString, QString>> regionLabelRows();           // tag segment → label
QList<QPair<QString, QString>> flagRegionRows();            // family → region

}  // namespace tarvello::app
