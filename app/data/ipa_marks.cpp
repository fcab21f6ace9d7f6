#include "data/ipa_marks.hpp"

#include <QHash>

namespace tarvello::app {

QList<IpaMarkNote> ipaMarkNotesIn(const QStringList& symbols) {
    static const QHash<char32_t, IpaMarkNote> table = [] {
        QHash<char32_t, IpaMarkNote> built;
        for (const IpaMarkRow& row : ipaMarkRows()) {
            built.insert(row.codePoint, row.note);
        }
        return built;
    }();
    QList<IpaMarkNote> notes;
    for (const QString& symbol : symbols) {
        for (char32_t codePoint : symbol.toUcs4()) {
            const auto it = table.constFind(codePoint);
            if (it == table.cend()) {
                continue;
            }
            const bool seen = std::any_of(notes.cbegin(), notes.cend(),
                                          [&](const IpaMarkNote& n) { return n.mark == it->mark; });
            if (!seen) {
                notes.append(*it);
            }
        }
    }
    return notes;
}

}  // namespace tarvello::app
