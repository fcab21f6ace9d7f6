#pragma once
// The phoneme-family tables (table data).

#include <QList>
#include <QPair>
#include <QString>

#include "data/phoneme_families.hpp"

namespace tarvello::app {

// The family tables, in table order (table data file).
QList<QPair<QString, PhonemeFamily>> phonemeFamilyRows();
QList<QPair<QString, QString>> phonemeHintRows();
QList<QPair<QString, PhonemeFamilyInfo>> phonemeFamilyInfoRows();

}  // namespace tarvello::app
