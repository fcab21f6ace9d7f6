#pragma once
// What each IPA diacritic and suprasegmental mark means, for the mark legend of the
// phoneme screens.

#include <QList>
#include <QString>
#include <QStringList>

namespace tarvello::app {

// What a diacritic or suprasegmental mark means, for the learner.
struct IpaMarkNote {
    QString mark;  // as shown; a combining mark sits on the dotted circle
    QString name;
    QString tip;
    bool operator==(const IpaMarkNote&) const = default;
};

struct IpaMarkRow {
    char32_t codePoint;
    IpaMarkNote note;
};

// The mark table, in table order (table data file).
QList<IpaMarkRow> ipaMarkRows();

// The notes of every mark in the symbols, once per shown mark, in the order first met.
QList<IpaMarkNote> ipaMarkNotesIn(const QStringList& symbols);

}  // namespace tarvello::app
