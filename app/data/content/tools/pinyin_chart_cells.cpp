// "--pinyin-chart": prints the App's pinyin chart as one JSON list of its cells
// ({"unit", "pinyin", "example", "hanzi"}), in chart order, so the content script renders one
// clip per practice unit from the cell's example syllable.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

#include "data/pinyin_chart.hpp"

namespace tarvello::app {

int printPinyinChartCells() {
    QJsonArray cells;
    for (const PinyinChartCell& cell : allPinyinChartCells())
        cells.append(QJsonObject{{"unit", cell.unitId},
                                 {"pinyin", cell.pinyin},
                                 {"example", cell.example},
                                 {"hanzi", cell.hanzi}});
    const QByteArray out = QJsonDocument(cells).toJson(QJsonDocument::Indented);
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return 0;
}

}  // namespace tarvello::app
