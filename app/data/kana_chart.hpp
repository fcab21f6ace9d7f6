#pragma once
// The Japanese kana charts (gojūon, dakuten, yōon) with romaji, IPA, audio bank and the
// readings a learner must not take at face value.

#include <QList>
#include <QString>
#include <optional>

namespace tarvello::app {

enum class KanaCaveat {
    particle,   // read differently as a grammatical particle
    homophone,  // sounds exactly like the kana named by sameAs
};

struct KanaChartCell {
    QString kana;                 // also the unit name of kana practice
    QString romaji;               // Hepburn
    QString ipa;                  // broad IPA without slashes
    std::optional<QString> bank;  // syllable audio-bank id (equals romaji where present)
    std::optional<KanaCaveat> caveat;
    std::optional<QString> sameAs;
    bool operator==(const KanaChartCell&) const = default;
};

struct KanaChartSection {
    QString id;                                       // "KanaGojuon", "KanaDakuten", "KanaYoon"
    QList<QList<std::optional<KanaChartCell>>> rows;  // none is a gap in the grid
};

// The three sections in chart order; built once.
const QList<KanaChartSection>& kanaChartSections();

// Every cell, section by section, row by row, left to right (104 cells).
const QList<KanaChartCell>& allKanaChartCells();

std::optional<QString> kanaChartSectionForUnit(const QString& unit);
std::optional<KanaChartCell> kanaChartCellForUnit(const QString& unit);

// The cell's bank, else the bank of the cell it sounds like.
std::optional<QString> kanaAudioBankId(const KanaChartCell& cell);

// The chart rows (table data file).
QList<KanaChartSection> buildKanaChartSections();

}  // namespace tarvello::app
