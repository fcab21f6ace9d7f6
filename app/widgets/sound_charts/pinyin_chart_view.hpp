#pragma once
// The Mandarin pinyin chart (tones, initials, finals) as grids of cells with the pinyin, a
// one-line description and a bar whose colour says learning, mastered, or mastered and due.
// Cells with a clip play on tap; a long press on a cell of one phoneme opens that phoneme.
// Stateless: hosts rebuild it (setConfig) from their data.

#include <QSet>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

#include "data/content/sound_bank.hpp"
#include "widgets/sound_charts/sound_chart_cells.hpp"

class QVBoxLayout;

namespace tarvello::app {

class PinyinChartView final : public QWidget {
  public:
    struct Config {
        std::optional<SoundBank> soundBank;
        std::function<void(const QString& asset)> onPlayAsset;
        std::function<void(const PinyinChartCell&)> onCellTap;
        std::function<void(const QString& phoneme)> onOpenPhoneme;
        std::map<QString, PinyinUnitProgress> progressByUnit;
        QSet<QString> highlightedUnits;
        bool compact = false;
        QWidget* header = nullptr;      // the view takes it
        std::function<FsrsTime()> now;  // none: the system clock
    };
    explicit PinyinChartView(Config config, QWidget* parent = nullptr);
    void setConfig(Config config);
    const Config& config() const { return config_; }

    // "pinyin-cell-" + the cell id, or null.
    QWidget* cellFor(const QString& unitId) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

  protected:
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;

  private:
    void rebuild();
    void place(int width);
    int placeAt(int width, bool apply) const;
    Config config_;
    struct Block {
        QWidget* widget = nullptr;
        int columns = 0;              // grid rows only
        QList<QList<QWidget*>> rows;  // grid cells (null: an empty slot)
        int gapAfter = 0;
    };
    QList<Block> blocks_;
};

}  // namespace tarvello::app
