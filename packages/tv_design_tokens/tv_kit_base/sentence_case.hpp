#pragma once

// Sentence casing for transcripts shown as word lists: the first letter of each sentence is
// upper-cased, everything else is left as it was written. And upper-cased labels that never
// case-map the IPA inside them.

#include <QString>
#include <QStringList>

// The design kit keeps the App's namespace, where the App's headers declare and call these names.
namespace tarvello::app {

// The word with its first letter upper-cased; unchanged when it has no letter.
QString upperFirstLetter(const QString& word);

// The first word and every word after one that ends a sentence (. ! ? … 。 ！ ？, optionally
// followed by closing quotes or brackets) get an upper-case first letter. A word without
// letters passes the pending capital on unless it ends a sentence itself.
QStringList sentenceCaseWords(const QStringList& words);

// `text` in capitals by the rules of the language of `localeName` (ICU's case mapping): Turkish
// "dil" is "DİL", German "ß" is "SS".
QString localeUpperCase(const QString& localeName, const QString& text);

// `label` upper-cased by `localeName`'s rules except its IPA: a span from "/" to the next "/",
// or from "[" to "]", keeps its symbols as written (/eː/ and /Eː/ are different sounds). An
// unclosed span is upper-cased with the rest.
QString upperCaseKeepingIpa(const QString& label, const QString& localeName);

}  // namespace tarvello::app
