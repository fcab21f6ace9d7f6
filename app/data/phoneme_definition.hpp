#pragma once
// The per-phoneme reference records: names, vowel positions and
// first-language renderings that sound cards are built from.

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace tarvello::app {

// A rough rendering of a phoneme in a learner's alphabet, with an optional longer hint.
struct PhonemeTranslit {
    QString label;
    std::optional<QString> note;
};

// Position on the IPA vowel quadrilateral: x 0 front → 1 back, y 0 close → 1 open.
struct VowelChartPosition {
    double x = 0;
    double y = 0;
    bool rounded = false;
};

// The first languages that sound cards and transliterations speak, in table order.
inline const QStringList& cardFirstLanguages() {
    static const QStringList kCodes{QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("ru"),
                                    QStringLiteral("es")};
    return kCodes;
}

// One row of the phoneme definition table.
struct PhonemeDef {
    QString symbol;
    QString description;
    QStringList languages;                            // family codes whose sound system has it
    std::array<PhonemeTranslit, 4> transliterations;  // en, fr, ru, es
    std::optional<VowelChartPosition> chartPosition;
    // Written in the first language (the card's tip and notes are in data/phoneme_card_texts).
    QList<QPair<QString, QString>> firstLanguageNotes;  // first language → text
    QList<QPair<QString, QString>> minimalPairs;
    QStringList minimalPairLanguages;  // each pair's family code, in the same order

    // The transliteration for "en", "fr", "ru" or "es"; none for any other code.
    std::optional<PhonemeTranslit> transliterationFor(const QString& firstLanguage) const;
    std::optional<QString> firstLanguageNoteFor(const QString& firstLanguage) const;
};

// The 179 rows in table order; built once.
const QList<PhonemeDef>& phonemeDefinitions();

// Row of each symbol (`_byIpa`); built once.
const QHash<QString, const PhonemeDef*>& phonemeDefinitionsByIpa();

// Symbols of every row whose languages contain `shortCode`, in table order.
QStringList phonemeSymbolsForLanguage(const QString& shortCode);

// The five Mandarin tone rows ("˥", "˧˥", "˨˩˦", "˥˩", "·").
bool isToneSymbol(const QString& symbol);

// The table rows (table data file).
QList<PhonemeDef> buildPhonemeDefinitionRows();

}  // namespace tarvello::app
