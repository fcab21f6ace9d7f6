#include "services/exercises/syllable_sets.hpp"

#include <QSet>
#include <algorithm>
#include <cstdlib>

namespace tarvello::app {
namespace {

template <typename T>
void rotateBySeed(QList<T>& list, qint64 seed) {
    if (list.size() < 2) return;
    // The magnitude in unsigned arithmetic: no overflow at the minimum.
    const quint64 magnitude = seed < 0 ? quint64(0) - static_cast<quint64>(seed) : static_cast<quint64>(seed);
    const auto by = static_cast<qsizetype>(magnitude % static_cast<quint64>(list.size()));
    std::rotate(list.begin(), list.begin() + by, list.end());
}

SentenceDrillItem starterItem(const QList<SyllableEntry>& syllables) {
    SentenceDrillItem item;
    QStringList ids, graphemes, ipa;
    for (const SyllableEntry& s : syllables) {
        ids.append(s.id);
        graphemes.append(s.grapheme);
        if (!s.expectedIpa.isEmpty()) ipa.append(s.expectedIpa);
        item.promptAssets.append(s.asset);
    }
    item.id = QStringLiteral("starter-") + ids.join(QLatin1Char('-'));
    item.text = graphemes.join(QLatin1Char(' '));
    item.ipa = ipa.join(QLatin1Char(' '));
    item.focusWords = graphemes;
    return item;
}

}  // namespace

SyllableSet buildSyllableSet(int count, const QStringList& focusRows, const SyllableGrid& grid, qint64 seed) {
    SyllableSet set{grid, {}};
    if (grid.isEmpty()) return set;
    const QSet<QString> focus(focusRows.begin(), focusRows.end());
    const QStringList all = grid.rows + grid.extraRows;
    QStringList ordered;
    for (const QString& row : all)
        if (focus.contains(row)) ordered.append(row);
    for (const QString& row : all)
        if (!focus.contains(row)) ordered.append(row);
    QList<QList<SyllableEntry>> byRow;
    for (const QString& row : ordered) {
        QList<SyllableEntry> cells;
        for (const QString& column : grid.columns)
            if (const SyllableEntry* e = grid.entryAt(row, column)) cells.append(*e);
        rotateBySeed(cells, seed);
        byRow.append(cells);
    }
    for (qsizetype pass = 0; set.entries.size() < count; ++pass) {
        bool took = false;
        for (const QList<SyllableEntry>& cells : byRow) {
            if (pass >= cells.size()) continue;
            set.entries.append(cells[pass]);
            took = true;
            if (set.entries.size() >= count) break;
        }
        if (!took) break;
    }
    return set;
}

std::optional<SentenceDrillSet> buildStarterSet(const SyllableGrid& grid, const QStringList& focus, int count,
                                                qint64 seed) {
    if (grid.isEmpty() || count < 2) return std::nullopt;
    QStringList consonants;
    for (const QString& f : focus) {
        const QString trimmed = f.trimmed();
        if (!trimmed.isEmpty() && !consonants.contains(trimmed)) consonants.append(trimmed);
    }
    if (consonants.isEmpty()) return std::nullopt;
    QHash<QString, QList<SyllableEntry>> groups;
    for (const QString& column : grid.columns)
        for (const SyllableEntry& e : grid.entries)
            if (e.column == column && !e.consonant.isEmpty() && consonants.contains(e.consonant))
                groups[e.consonant].append(e);
    SentenceDrillSet set;
    int used = 0;
    for (const QString& consonant : consonants) {
        if (used >= count) break;
        auto group = groups.find(consonant);
        if (group == groups.end()) continue;
        QList<SyllableEntry> list = *group;
        rotateBySeed(list, seed);
        for (qsizetype from = 0; from < list.size() && used < count;) {
            const qsizetype take = std::min<qsizetype>({3, list.size() - from, count - used});
            if (take < 2) break;
            set.items.append(starterItem(list.mid(from, take)));
            used += static_cast<int>(take);
            from += take;
        }
    }
    if (set.items.isEmpty()) return std::nullopt;
    set.promptMetadata = grid.promptMetadata;
    return set;
}

bool bankHasStarters(const SyllableGrid& grid) {
    QSet<QString> seen;
    for (const SyllableEntry& e : grid.entries) {
        if (e.consonant.isEmpty()) continue;
        if (seen.contains(e.consonant)) return true;
        seen.insert(e.consonant);
    }
    return false;
}

QStringList defaultStarterFocus(const SyllableGrid& grid, qint64 seed) {
    QStringList candidates;
    for (const QString& row : grid.rows) {
        for (const QString& column : grid.columns) {
            const SyllableEntry* e = grid.entryAt(row, column);
            if (e && !e->consonant.isEmpty()) {
                candidates.append(row);
                break;
            }
        }
    }
    rotateBySeed(candidates, seed);
    return candidates.mid(0, 3);
}

int starterSyllableCount(const SyllableGrid& grid, const QStringList& focus) {
    const std::optional<SentenceDrillSet> set = buildStarterSet(grid, focus);
    if (!set) return 0;
    int total = 0;
    for (const SentenceDrillItem& item : set->items) total += static_cast<int>(item.promptAssets.size());
    return total;
}

}  // namespace tarvello::app
