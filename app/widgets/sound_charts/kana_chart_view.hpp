#pragma once
// The whole kana chart (gojūon, dakuten, yōon) as rows of cells, each with the kana, its romaji
// and a thin bar for the learner's stage on that unit. Cells with a recorded clip can be tapped.
// Stateless: hosts rebuild it (setConfig) from their data.

#include <QSet>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

#include "widgets/sound_charts/sound_chart_cells.hpp"

class QVBoxLayout;

namespace tarvello::app {

class KanaChartView final : public QWidget {
  public:
    struct Config {
        std::optional<SyllableGrid> syllableGrid;
        std::function<void(const QString& asset)> onPlayAsset;
        std::function<void(const KanaChartCell&)> onCellTap;
        std::map<QString, KanaUnitProgress> progressByUnit;
        QSet<QString> highlightedUnits;
        bool compact = false;
        // Shown above the chart; the view takes it.
        QWidget* header = nullptr;
    };
    explicit KanaChartView(Config config, QWidget* parent = nullptr);
    void setConfig(Config config);
    const Config& config() const { return config_; }

    // The cell widget of a kana ("kana-cell-" + kana), or null.
    QWidget* cellFor(const QString& kana) const;

  protected:
    void changeEvent(QEvent*) override;

  private:
    void rebuild();
    Config config_;
    QVBoxLayout* layout_;
    QWidget* body_ = nullptr;
};

}  // namespace tarvello::app
