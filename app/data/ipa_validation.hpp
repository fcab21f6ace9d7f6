#pragma once
// Phoneme symbols as typed or stored: normalising slashes, display labels, and whether a text
// is plausible IPA for a language's inventory.

#include <QSet>
#include <QString>

namespace tarvello::app {

// "/ʃ/" → "ʃ": trims and peels matching slashes (also nested ones).
QString normalizePhonemeSymbol(const QString& text);

// "/ʃ/"; "//" for an empty symbol.
QString phonemeDisplayLabel(const QString& symbol);

// "/ʃ/×3".
QString phonemeHitDisplayLabel(const QString& symbol, int count);

// The characters allowed in IPA text of a language: punctuation, stress, length and tone
// marks plus every code point of the language's default inventory.
QSet<QString> allowedIpaCharactersFor(const QString& languageCode);

// Plausible IPA for the language; upper-case ASCII passes when its lower case is allowed.
// Lets the inventory's format error and the registry's state error through.
bool isIpaTextForLanguage(const QString& text, const QString& languageCode);

}  // namespace tarvello::app
