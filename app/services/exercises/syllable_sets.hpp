#pragma once
// The sets drawn from the syllable bank: a syllable-grid session (a dozen syllables dealt
// round-robin over the rows) and the syllable starters (runs of two or three syllables of one
// consonant, said as one short phrase). The same grid, arguments and seed give the same set.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "data/content/syllable_bank.hpp"
#include "services/exercises/sentence_drill_set.hpp"

namespace tarvello::app {

struct SyllableSet {
    SyllableGrid grid;
    QList<SyllableEntry> entries;
    bool isEmpty() const { return entries.isEmpty(); }
};

// Rows in focus first; each row's syllables rotated by the seed, then dealt one per row per pass.
SyllableSet buildSyllableSet(int count, const QStringList& focusRows, const SyllableGrid& grid, qint64 seed);

// None when no consonant of the focus has two syllables in the grid's columns.
std::optional<SentenceDrillSet> buildStarterSet(const SyllableGrid& grid, const QStringList& focus,
                                                int count = 9, qint64 seed = 0);
// Some non-empty consonant occurs in two entries.
bool bankHasStarters(const SyllableGrid& grid);
// Up to three rows (of `rows`) holding a consonant syllable, rotated by the seed.
QStringList defaultStarterFocus(const SyllableGrid& grid, qint64 seed);
// The syllables a starter set for the focus holds with the defaults (0 without one).
int starterSyllableCount(const SyllableGrid& grid, const QStringList& focus);

}  // namespace tarvello::app
