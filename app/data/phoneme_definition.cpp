/*
 * Builds the phoneme table once and answers lookups by symbol, family and first language. The
 * symbol index is derived from the table, and both live for the whole process.
 */
#include "data/phoneme_definition.hpp"

namespace tarvello::app {

std::optional<PhonemeTranslit> PhonemeDef::transliterationFor(const QString& firstLanguage) const {
    const qsizetype index = cardFirstLanguages().indexOf(firstLanguage);
    if (index < 0) {
        return std::nullopt;
    }
    // The array follows the order of cardFirstLanguages, so "ru" at index 2 reads the third
    // rendering; reordering either one alone mismatches them.
    return transliterations.at(static_cast<size_t>(index));
}

std::optional<QString> PhonemeDef::firstLanguageNoteFor(const QString& firstLanguage) const {
    for (const auto& [code, note] : firstLanguageNotes) {
        if (code == firstLanguage) {
            return note;
        }
    }
    return std::nullopt;
}

bool isToneSymbol(const QString& symbol) {
    static const QStringList kTones{QStringLiteral("˥"), QStringLiteral("˧˥"), QStringLiteral("˨˩˦"),
                                    QStringLiteral("˥˩"), QStringLiteral("·")};
    return kTones.contains(symbol);
}

const QList<PhonemeDef>& phonemeDefinitions() {
    static const QList<PhonemeDef> rows = buildPhonemeDefinitionRows();
    return rows;
}

const QHash<QString, const PhonemeDef*>& phonemeDefinitionsByIpa() {
    static const QHash<QString, const PhonemeDef*> index = [] {
        QHash<QString, const PhonemeDef*> built;
        for (const PhonemeDef& row : phonemeDefinitions()) {
            // Stores the address of an element in the static const list, which is never resized,
            // so the pointers stay valid.
            built.insert(row.symbol, &row);
        }
        return built;
    }();
    return index;
}

QStringList phonemeSymbolsForLanguage(const QString& shortCode) {
    QStringList symbols;
    for (const PhonemeDef& row : phonemeDefinitions()) {
        // The code must match exactly: "pt-br" finds nothing.
        if (row.languages.contains(shortCode) && !symbols.contains(row.symbol)) {
            symbols.append(row.symbol);
        }
    }
    return symbols;
}

}  // namespace tarvello::app
