#include "data/ipa_marks.hpp"

#include <QHash>

namespace tarvello::app {

QList<IpaMarkNote> ipaMarkNotesIn(const QStringList& symbols, const QString& localeName) {
    static const QHash<char32_t, const IpaMarkRow*> table = [] {
        QHash<char32_t, const IpaMarkRow*> built;
        for (const IpaMarkRow& row : ipaMarkRows())
            for (char32_t codePoint : row.codePoints) built.insert(codePoint, &row);
        return built;
    }();
    QList<IpaMarkNote> notes;
    const std::optional<std::size_t> at = cardTextLanguageIndex(localeName);
    if (!at) return notes;
    QList<const IpaMarkRow*> seen;
    for (const QString& symbol : symbols) {
        for (char32_t codePoint : symbol.toUcs4()) {
            const IpaMarkRow* row = table.value(codePoint);
            if (!row || seen.contains(row)) continue;
            seen.append(row);
            notes.append({QString::fromUtf8(row->mark), QString::fromUtf8(row->names[*at]),
                          QString::fromUtf8(row->tips[*at])});
        }
    }
    return notes;
}

}  // namespace tarvello::app
