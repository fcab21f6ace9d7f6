#pragma once
// Walks over the practice charts (kana, pinyin, IPA sections of rows of optional cells),
// shared by every chart so they agree on cell order.

#include <QList>
#include <QString>
#include <optional>

namespace tarvello::app {

// Walks of the practice charts (sections of rows of optional cells): chart order,
// row by row, left to right, gaps skipped.

template <typename Section,
          typename Cell = typename decltype(Section::rows)::value_type::value_type::value_type>
QList<Cell> chartCellsInOrder(const QList<Section>& sections) {
    QList<Cell> cells;
    for (const Section& section : sections) {
        for (const auto& row : section.rows) {
            for (const auto& cell : row) {
                if (cell) {
                    cells.append(*cell);
                }
            }
        }
    }
    return cells;
}

// The id of the first section holding a cell that `matches`.
template <typename Section, typename Predicate>
std::optional<QString> chartSectionWhere(const QList<Section>& sections, Predicate matches) {
    for (const Section& section : sections) {
        for (const auto& row : section.rows) {
            for (const auto& cell : row) {
                if (cell && matches(*cell)) {
                    return section.id;
                }
            }
        }
    }
    return std::nullopt;
}

}  // namespace tarvello::app
