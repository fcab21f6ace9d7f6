/*
 * Compares a target inventory with the symbols of the learner's own language. The code is resolved
 * to a family, the family to its table symbols, and inventory entries not among those symbols are
 * kept in inventory order.
 */
#include "data/phoneme_contrast.hpp"

#include "data/language_registry.hpp"
#include "data/phoneme_definition.hpp"
#include "data/phoneme_inventory.hpp"

namespace tarvello::app {

QString firstLanguageFamily(const QString& code) {
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty()) {
        return trimmed;
    }
    if (auto entry = LanguageRegistry::instance().lookup(trimmed)) {
        return entry->family;
    }
    return trimmed.toLower();
}

QStringList languageSymbolSet(const QString& firstLanguage) {
    const QString family = firstLanguageFamily(firstLanguage);
    if (family.isEmpty()) {
        return {};
    }
    return phonemeSymbolsForLanguage(family);
}

QStringList phonemesMissingInL1(const QString& firstLanguage, const std::optional<QString>& targetAccent,
                                const QString& targetLanguage) {
    const QStringList l1 = languageSymbolSet(firstLanguage);
    // Without this return, a language with no rows would make every target phoneme look missing.
    if (l1.isEmpty()) {
        return {};
    }
    QStringList missing;
    for (const PhonemeInventoryEntry& entry :
         canonicalPhonemeInventoryFor(targetLanguage, targetAccent).entries) {
        if (!l1.contains(entry.symbol)) {
            missing.append(entry.symbol);
        }
    }
    return missing;
}

}  // namespace tarvello::app
