#pragma once
// Rough renderings of IPA in the learner's own alphabet (English, French, Russian or Spanish
// letters), for sound cards and word hints.

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace tarvello::app {

// "ʃip" → "ш·и·п" for a Russian speaker: a rough rendering of IPA in the learner's
// alphabet. First languages other than en, fr, ru and es are treated as en.
QString transliterateIpa(const QString& ipa, const QString& firstLanguage, const QString& targetLocale,
                         const QString& separator = QStringLiteral("·"));

// Blank-separated pieces as they stand; otherwise longest table symbols first.
QStringList tokenizeIpaForTranslit(const QString& ipa, const QHash<QString, QString>& labels);

// Symbol → label of every row for "en", "fr", "ru" or "es"; built once.
const QHash<QString, QString>& shortLabelsByFirstLanguage(const QString& firstLanguage);

// The letter fallback for a phone without a table label (Russian only; others unchanged).
QString fallbackTranscriptToken(const QString& phone, const QString& firstLanguage);

// "en", "fr", "ru" or "es"; any other code gives "en".
QString cardFirstLanguage(const QString& code);

// The Russian letter fallback (table data file).
QList<QPair<QString, QString>> russianLetterFallbackRows();

}  // namespace tarvello::app
