#include "engine/scoring/mastery/diagnostic_provider.hpp"

#include <QFuture>

#include "data/phoneme_inventory.hpp"
#include "engine/scoring/mastery/sound_mastery_store.hpp"

namespace tarvello::app {

QFuture<DiagnosticResult> DiagnosticProvider::saveResultFromAlignments(
    const QList<PhonemeAlignment>& alignments, const QString& languageCode,
    const DiagnosticThresholds& thresholds) {
    PhonemeInventory inventory;
    try {
        inventory = canonicalPhonemeInventoryFor(languageCode);
    } catch (...) {
        return QtFuture::makeExceptionalFuture<DiagnosticResult>(std::current_exception());
    }
    QStringList symbols;
    for (const PhonemeInventoryEntry& e : inventory.entries) symbols.append(e.symbol);
    const DiagnosticResult result =
        aggregateDiagnosticAlignments(alignments, symbols, inventory.languageCode, thresholds);
    return SoundMasteryStore(library_)
        .merge(inventory.languageCode, masteryFromDiagnostic(result))
        .then([result] { return result; });
}

}  // namespace tarvello::app
