#pragma once
// What each IPA diacritic and suprasegmental mark means, for the mark legend of the
// phoneme screens, written for each interface language.

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <span>
#include <string_view>

#include "data/phoneme_card_texts.hpp"

namespace tarvello::app {

// What a diacritic or suprasegmental mark means, for the learner, in the reader's language.
struct IpaMarkNote {
    QString mark;  // as shown; a combining mark sits on the dotted circle
    QString name;
    QString tip;
    bool operator==(const IpaMarkNote&) const = default;
};

// One note of the mark table: the marks it explains and its name and tip in every interface
// language, in the order of kCardTextLanguages.
struct IpaMarkRow {
    std::u32string_view codePoints;
    const char* mark;
    std::array<const char*, kCardTextLanguages.size()> names;
    std::array<const char*, kCardTextLanguages.size()> tips;
};

// The mark table, in table order (table data file).
std::span<const IpaMarkRow> ipaMarkRows();

// The notes of every mark in the symbols, once per shown mark, in the order first met, in the
// locale's language; none for a language the table does not speak (the legend is then left out,
// never shown in another language).
QList<IpaMarkNote> ipaMarkNotesIn(const QStringList& symbols, const QString& localeName);

}  // namespace tarvello::app
