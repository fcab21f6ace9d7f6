#pragma once
// How script words are compared: one normal form for heard and script words, whatever the
// case, punctuation, spelling variant or Han character form they were written in.

#include <QString>
#include <QStringList>

namespace tarvello::app {

// Lower case; runs of characters that are neither letters (with their combining marks) nor
// digits removed; spelling variants and traditional Han characters folded.
QString normalizeScriptWord(const QString& word);

// Whether `c` is written inside a word in any script: a letter, a combining mark, a digit or
// a connecting underscore, by ICU's character properties.
bool isWordCharacter(char32_t c);

// The words of a sentence as written: everything but word characters, apostrophes inside a
// word, hyphens and white space removed, then split at white space.
QStringList writtenWords(const QString& text);

// `text` in lower case by the rules of the language of `languageCode` (the Turkish and
// Azerbaijani dotless i, the Lithuanian dot among them); the root rules without a language.
QString lowerCaseIn(const QString& text, const QString& languageCode);

// Spelling variants one language writes both ways (ё/е, ș/ş, ț/ţ, œ/oe, the Arabic alef,
// teh marbuta, alef maksura and hamza seats) folded to one form; tatweel removed. Case stays.
QString foldOrthographicVariants(const QString& text);

}  // namespace tarvello::app
