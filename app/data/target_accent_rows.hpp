#pragma once
// The accent table as written (table data), before sets are resolved.

#include <QList>
#include <QString>
#include <QStringList>

namespace tarvello::app {

// One accent row as written in the table: its phonemes are an explicit set, the
// table set of a language, or the Mexican Spanish set.
struct TargetAccentRowSource {
    enum class Kind { explicitSet, tableSet, mexicanSpanish };
    QString id;
    QString languageCode;
    QString displayName;
    Kind kind;
    QString tableLanguage;  // for tableSet
    QStringList phonemes;   // for explicitSet
    QStringList aliases;
};

// The accent rows, in table order (table data file).
QList<TargetAccentRowSource> targetAccentRowSources();

}  // namespace tarvello::app
