#pragma once
// Each target language's phoneme inventory by section and voicing, as the sound library and
// drills list it.

#include <QFuture>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "data/phoneme_definition.hpp"
#include "data/text_keys.hpp"

namespace tarvello::app {

// A target language that the registry does not know.
class PhonemeInventoryFormatError : public std::runtime_error {
  public:
    explicit PhonemeInventoryFormatError(const QString& language);
};

struct PhonemeInventoryEntry {
    QString symbol;
    QString familyKey;  // "plosives", "roundedVowels", ...
    QString section;    // "Plosives", "Rounded vowels", ...
    QString voicing;    // "voiceless", "voiced" or "n/a"
    QString drillTarget;
    bool operator==(const PhonemeInventoryEntry&) const = default;
};

struct PhonemeInventory {
    QString languageCode;
    QString displayName;
    QList<PhonemeInventoryEntry> entries;

    std::optional<PhonemeInventoryEntry> entryFor(const QString& symbol) const;
    // Section title → entries, sections in the order of their first entry.
    std::vector<std::pair<QString, QList<PhonemeInventoryEntry>>> groupedBySection() const;
};

// The sounds a learner of this language and accent practises, in table order.
// Needs the loaded registry; throws PhonemeInventoryFormatError for an unknown language.
PhonemeInventory canonicalPhonemeInventoryFor(const QString& languageCode,
                                              const std::optional<QString>& accentCode = std::nullopt);

// Stateless asynchronous front of `canonicalPhonemeInventoryFor`.
struct PhonemeInventoryRepository {
    QFuture<PhonemeInventory> load(const QString& languageCode,
                                   const std::optional<QString>& accentCode) const;
};

QString familyKeyForPhoneme(const PhonemeDef& row);
QString sectionForPhoneme(const PhonemeDef& row);
QString voicingForPhoneme(const PhonemeDef& row);
QString voicingIdentity(const QString& description);

// (voiceless, voiced) partner pair of a consonant within the inventory, or none.
std::optional<QPair<QString, QString>> voicingPairForPhoneme(const PhonemeInventory& inventory,
                                                             const QString& symbol);

// Symbol → description of every row.
const QHash<QString, QString>& phonemeNamesBySymbol();

QString localizedSectionTitle(const InterfaceTexts& texts, const QString& title);
QString localizedPhonemeDisplayName(const InterfaceTexts& texts, const QString& symbol);

// The registry's display name of a code, else the code unchanged. Needs the loaded registry.
QString displayNameForLanguage(const QString& languageCode);

}  // namespace tarvello::app
