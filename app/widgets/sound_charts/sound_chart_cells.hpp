#pragma once
// What one cell of the kana and pinyin charts shows, decided apart from drawing: which clip it
// plays, whether it can be tapped, its progress bar and the bar's colour, and how wide the
// pinyin grid's cells are. The chart views and the practice screens that reuse them read these.

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

#include "data/content/syllable_bank.hpp"
#include "data/kana_chart.hpp"
#include "data/pinyin_chart.hpp"
#include "engine/srs/unit_progress.hpp"

namespace tarvello::app {

class AppLocalizations;
class SoundBank;

// The asset of a kana cell: its audio-bank id (or that of the cell it sounds like) looked up in
// the grid; none without a grid.
std::optional<QString> kanaCellAsset(const KanaChartCell& cell, const std::optional<SyllableGrid>& grid);

struct KanaCellLook {
    bool tappable = false;
    bool mastered = false;              // solid or retired
    std::optional<double> barFraction;  // none: no bar
    enum class Ink { primary, text, secondary } ink = Ink::secondary;
    bool operator==(const KanaCellLook&) const = default;
};
KanaCellLook kanaCellLook(bool hasAsset, const KanaUnitProgress* progress);

// The asset of a pinyin cell: the bank's clip of the unit, else the bank's clip of its phoneme
// in "zh"; none without a bank.
std::optional<QString> pinyinCellAsset(const PinyinChartCell& cell, const SoundBank* bank);

inline constexpr QRgb kPinyinLearning = 0xFF16D488;
inline constexpr QRgb kPinyinMastered = 0xFFE8B931;

struct PinyinBarLook {
    double fraction = 0;  // clamped to 0..1
    QColor color;
    bool operator==(const PinyinBarLook&) const = default;
};
// None while the unit is untouched or has no record.
std::optional<PinyinBarLook> pinyinBarLook(const PinyinUnitProgress* progress, FsrsTime now);

struct PinyinGridMetrics {
    double gap = 8;
    double cellWidth = 0;
    bool operator==(const PinyinGridMetrics&) const = default;
};
PinyinGridMetrics pinyinGridMetrics(double width, int columns, bool compact);

// The second line of a regular pinyin cell without an "as in" example.
QString pinyinCellDescription(const AppLocalizations& texts, const PinyinChartCell& cell);

}  // namespace tarvello::app
