#include "services/own_texts/own_text_entry.hpp"

#include <algorithm>

namespace tarvello::app {

BundledScript toBundledScript(const PastedPassage& passage) {
    const bool imported = passage.isImported();
    BundledScript entry(Script(passage.id, passage.text, passage.title), passage.languageCode);
    entry.type = imported ? QStringLiteral("imported-text") : QStringLiteral("user-paste");
    const QString source = passage.sourceLabel.value_or(QString()).trimmed();
    if (imported)
        entry.summary = source.isEmpty() ? QStringLiteral("Imported readable text")
                                         : QStringLiteral("Imported from %1").arg(source);
    else
        entry.summary = passage.folder ? QStringLiteral("Your pasted text · %1").arg(*passage.folder)
                                       : QStringLiteral("Your pasted text");
    entry.durationSecTarget = std::clamp(entry.script.readAloudSeconds(), 30, 900);
    entry.level = passage.level.value_or(imported ? QStringLiteral("B1–B2") : QStringLiteral("custom"));
    entry.source = passage.sourceLabel ? source : QStringLiteral("user-paste");
    entry.license = passage.license.value_or(QStringLiteral("user"));
    entry.status = imported ? QStringLiteral("imported") : QStringLiteral("user");
    entry.provenance = QStringLiteral("founder");
    entry.attribution.clear();
    entry.exerciseSafe = false;
    entry.phonemeHits.clear();
    for (const auto& [symbol, count] : passage.phonemeHits) entry.phonemeHits.insert(symbol, count);
    return entry;
}

}  // namespace tarvello::app
