#pragma once
// The decisions of the sounds catalogue and the sound card apart from drawing: the lenses a
// language offers and how each groups the inventory, the pinyin role labels, the tile grid of a
// width, the trend line's points, the slip bars of a week, the starter rows' fixed labels and
// which example sentences a vowel preview seeks.

#include <QList>
#include <QMap>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

#include "data/ipa_vowel_chart.hpp"
#include "data/phoneme_families.hpp"
#include "data/phoneme_inventory.hpp"

namespace tarvello::app {

class AppLocalizations;

enum class SoundLensId {
    articulation,
    pinyinRole,
    pinyinChart,
    pitchAccent,
    kanaChart,
    progress,
    mouthPosition
};

// An optional text as the database reads take it.
std::optional<std::string> optionalStdString(const std::optional<QString>& s);

// The lenses offered for a target language, in offered order; the first is the initial lens.
QList<SoundLensId> soundLensesFor(const QString& languageCode);
// What the lens control lists: the offered lenses without the mouth position.
QList<SoundLensId> lensControlLenses(const QList<SoundLensId>& offered);
QString localizedLensTitle(const AppLocalizations& texts, SoundLensId lens);
bool isChartLens(SoundLensId lens);

struct SoundLensSection {
    QString key;
    QList<PhonemeInventoryEntry> entries;
    bool operator==(const SoundLensSection&) const = default;
};

inline const QString kSectionNeedsWork = QStringLiteral("Needs work");
inline const QString kSectionClose = QStringLiteral("Close");
inline const QString kSectionSolid = QStringLiteral("Solid");
inline const QString kSectionNoSlips = QStringLiteral("No slips yet");

using SlipCounts = std::map<QString, qint64>;
using SlipTrends = std::map<QString, std::vector<qint64>>;

// The progress section of a 30-day slip count.
QString progressSectionFor(qint64 slips);
// The sections of a lens over the entries in inventory order; empty sections left out.
QList<SoundLensSection> groupBySoundLens(SoundLensId lens, const QList<PhonemeInventoryEntry>& entries,
                                         const SlipCounts& slips);
// The filter (when some section has its key) and the sort by slips within each section.
QList<SoundLensSection> visibleSoundSections(const QList<SoundLensSection>& sections,
                                             const std::optional<QString>& filter, bool sortBySlips,
                                             const SlipCounts& slips);
QString localizedLensSectionTitle(const AppLocalizations& texts, const QString& key);

// The pinyin spelling a symbol stands for under the pinyin roles lens, or none.
std::optional<QString> pinyinRoleLabel(const QString& symbol);

struct SoundTileGrid {
    double gap = 12;
    int columns = 1;
    double tileWidth = 0;
    int tileHeight = 68;
    bool operator==(const SoundTileGrid&) const = default;
};
SoundTileGrid soundTileGridFor(double width);
enum class SoundTileForm { compact, medium, large };
SoundTileForm soundTileFormFor(double tileWidth);

// The points of a trend line in a box of `size`; [0, 0] when the trend is missing or empty.
QList<QPointF> soundTrendPoints(const std::vector<qint64>* values, QSizeF size);

struct SlipBar {
    double height = 2;
    bool red = false;
    bool operator==(const SlipBar&) const = default;
};
inline constexpr double kSlipRowHeight = 56;
// One bar per day: 2 + count ÷ peak × 52 px; the last bar at the peak is red.
std::vector<SlipBar> slipBarsFor(const std::vector<qint64>& days);

// The kind and duration labels of a starter row at a 0-based position, in the catalogue's
// language.
QString starterKindLabel(const AppLocalizations& texts, int index);
QString starterDurationLabel(const AppLocalizations& texts, int index);

// The family name shown for a family key: the library's label, else the inventory section's
// title, else the general family's.
QString soundFamilyDisplay(const AppLocalizations& texts, const QString& familyKey,
                           const QString& section = {});

// The curated family table holds this symbol.
bool hasCuratedFamily(const QString& symbol);
// The family info of a card: from the inventory entry for a sound outside the curated table,
// else the curated family (or the general fallback with the generic hint).
PhonemeFamilyInfo soundCardFamilyInfo(const AppLocalizations& texts, const QString& phoneme,
                                      const std::optional<PhonemeInventoryEntry>& entry);

enum class ChartExampleRole { l1, target };
// The roles a vowel preview seeks examples for, in order.
QList<ChartExampleRole> chartExampleRoles(IpaVowelChartMembership membership, const QString& sourceCanonical,
                                          const QString& chartCanonical);

}  // namespace tarvello::app
