#pragma once

// Which symbols count as one sound on a sound card, per target language, and the scan that finds
// them in a word's IPA. Lists are ordered longest symbol first (then by code unit), so a scan
// prefers "t͡ɕ" over "t".

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace tarvello::app {

// The distinct language codes of the target accent profiles, in code-unit order.
const QStringList& soundCardLocales();
// Each sound-card locale with its symbols; built once, on first use. Needs the loaded language
// registry: before that it throws the registry's state error (and is built on a later call).
const std::vector<std::pair<QString, QStringList>>& soundCardPhonemesByLanguage();
// Every symbol of the phoneme table and of the per-locale extras.
const QStringList& allSoundCardPhonemes();

// The list of a code (or of its canonical form); every symbol for a blank code or one without a list.
QStringList soundCardPhonemesFor(const std::optional<QString>& languageCode);
// The inventory symbols of an IPA text, in order of first occurrence. A code that is not itself a
// locale of the inventory also gets the family table's first symbol of the text.
QStringList soundCardPhonemesInIpa(const QString& ipa, const std::optional<QString>& languageCode);

}  // namespace tarvello::app
