/*
 * Turns a chart cell and its progress record into plain values for drawing: a clip, a look, a bar,
 * a cell width or a line of text. Nothing is kept between calls and the time comes in as an
 * argument, so a result depends on the arguments alone. A clip or bar that cannot be found comes
 * back as an empty optional.
 */
#include "widgets/sound_charts/sound_chart_cells.hpp"

#include <algorithm>

#include "data/content/sound_bank.hpp"
#include "l10n/app_localizations.hpp"

namespace tarvello::app {

// A cell without a bank id, a missing grid and a grid without that entry all give the same empty
// result.
std::optional<QString> kanaCellAsset(const KanaChartCell& cell, const std::optional<SyllableGrid>& grid) {
    const std::optional<QString> bank = kanaAudioBankId(cell);
    if (!bank || !grid) return std::nullopt;
    if (const SyllableEntry* entry = grid->entryById(*bank)) return entry->asset;
    return std::nullopt;
}

// The missing clip outranks the stage for the ink: a solid cell without one is secondary, yet
// still counts as mastered and keeps its full bar.
KanaCellLook kanaCellLook(bool hasAsset, const KanaUnitProgress* progress) {
    KanaCellLook look;
    look.tappable = hasAsset;
    look.mastered =
        progress && (progress->stage == KanaUnitStage::solid || progress->stage == KanaUnitStage::retired);
    if (progress) look.barFraction = progress->fraction();
    if (!hasAsset)
        look.ink = KanaCellLook::Ink::secondary;
    else
        look.ink = look.mastered ? KanaCellLook::Ink::primary : KanaCellLook::Ink::text;
    return look;
}

// The unit's own clip wins over its phoneme's. A cell with neither an own clip nor a phoneme has
// none.
std::optional<QString> pinyinCellAsset(const PinyinChartCell& cell, const SoundBank* bank) {
    if (!bank) return std::nullopt;
    if (auto own = bank->pinyinUnitAsset(cell.unitId)) return own;
    if (cell.phoneme) return bank->assetFor(*cell.phoneme, QStringLiteral("zh"));
    return std::nullopt;
}

std::optional<PinyinBarLook> pinyinBarLook(const PinyinUnitProgress* progress, FsrsTime now) {
    if (!progress) return std::nullopt;
    const std::optional<double> fraction = progress->fraction();
    if (!fraction) return std::nullopt;
    PinyinBarLook look;
    look.fraction = std::clamp(*fraction, 0.0, 1.0);
    const bool mastered =
        progress->stage == PinyinUnitStage::solid || progress->stage == PinyinUnitStage::retired;
    if (!mastered) {
        look.color = QColor::fromRgba(kPinyinLearning);
    } else {
        // Alpha 102 of 255 is 40 percent, the faded gold of a solid unit whose review is due.
        look.color = QColor::fromRgba(kPinyinMastered);
        // A retired unit is never due again.
        if (progress->stage == PinyinUnitStage::solid && progress->isDueAt(now)) look.color.setAlpha(102);
    }
    return look;
}

// At 440 wide with 4 columns the gap is 8 and a cell (440 - 24) / 4 = 104; at 439 the gap drops to
// 4 and a cell grows to 106.75. A width too small for its gaps gives 0, not a negative size, and a
// column count below 1 counts as 1.
PinyinGridMetrics pinyinGridMetrics(double width, int columns, bool compact) {
    PinyinGridMetrics m;
    m.gap = width >= 440 ? 8 : 4;
    const int c = std::max(columns, 1);
    const double raw = (width - (c - 1) * m.gap) / c;
    m.cellWidth = std::clamp(raw, 0.0, compact ? 96.0 : 220.0);
    return m;
}

QString pinyinCellDescription(const AppLocalizations& texts, const PinyinChartCell& cell) {
    // Tested first because this id also begins with "tone" and would otherwise get the numbered
    // form.
    if (cell.unitId == QLatin1String("tone_5"))
        return cell.pinyin + QStringLiteral(" · ") + texts.pinyinNeutralToneContext();
    QStringList parts{cell.pinyin};
    if (cell.unitId.startsWith(QLatin1String("tone"))) {
        // The number is what follows the last underscore, so "tone_3" gives 3.
        parts << texts.libraryCategoryTones() + QLatin1Char(' ') + cell.unitId.section(QLatin1Char('_'), -1);
    } else if (cell.unitId.startsWith(QLatin1String("init"))) {
        parts << texts.libraryCategoryInitials();
    } else {
        parts << texts.libraryCategoryFinals();
    }
    // The syllable readings are not part of this build: a final without a phoneme has no IPA.
    const std::optional<QString> ipa = cell.learnerIpa([](const QString&, int) { return QString(); });
    // An empty IPA counts as none and falls back to the phoneme; with neither, the part in slashes
    // is left out.
    const QString shown = ipa && !ipa->isEmpty() ? *ipa : cell.phoneme.value_or(QString());
    if (!shown.isEmpty()) parts << QLatin1Char('/') + shown + QLatin1Char('/');
    return parts.join(QStringLiteral(" · "));
}

}  // namespace tarvello::app
