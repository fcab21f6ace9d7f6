#include "data/kana_chart.hpp"

#include "data/chart_grid.hpp"

namespace tarvello::app {

const QList<KanaChartSection>& kanaChartSections() {
    static const QList<KanaChartSection> sections = buildKanaChartSections();
    return sections;
}

const QList<KanaChartCell>& allKanaChartCells() {
    static const QList<KanaChartCell> cells = chartCellsInOrder(kanaChartSections());
    return cells;
}

std::optional<QString> kanaChartSectionForUnit(const QString& unit) {
    return chartSectionWhere(kanaChartSections(),
                             [&](const KanaChartCell& cell) { return cell.kana == unit; });
}

std::optional<KanaChartCell> kanaChartCellForUnit(const QString& unit) {
    for (const KanaChartCell& cell : allKanaChartCells()) {
        if (cell.kana == unit) {
            return cell;
        }
    }
    return std::nullopt;
}

std::optional<QString> kanaAudioBankId(const KanaChartCell& cell) {
    if (cell.bank) {
        return cell.bank;
    }
    if (cell.sameAs) {
        if (auto other = kanaChartCellForUnit(*cell.sameAs)) {
            return other->bank;
        }
    }
    return std::nullopt;
}

}  // namespace tarvello::app
