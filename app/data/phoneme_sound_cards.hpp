#pragma once
// Sound cards: one phoneme explained in terms of the learner's first language, with tips,
// substitutions, minimal pairs and transliterations.

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace tarvello::app {

// One phoneme explained in terms of the learner's first language: the tip and the notes on a
// missed or replaced sound written in the reader's (interface) language, the first-language note
// in the first language.
struct PhonemeSoundCard {
    QString symbol;
    QString name;
    QString firstLanguage;       // "en", "fr", "ru" or "es"
    QString firstLanguageLabel;  // "English (rough)", "French", ...
    std::optional<QString> tip;
    std::optional<QString> transliteration;
    QList<QPair<QString, QString>> substitutionNotes;  // heard symbol → text
    std::optional<QString> firstLanguageNote;
    std::optional<QString> omissionNote;
    QList<QPair<QString, QString>> minimalPairs;  // those in the target language's words
};

// The card of a phone for a first language under a target locale, its texts for a reader of
// `readerLanguage`; none when the phone stands for no table symbol.
std::optional<PhonemeSoundCard> soundCardFor(const QString& phone, const QString& firstLanguage,
                                             const QString& targetLocale, const QString& readerLanguage);

// The table symbol shown for a phone spelling ("ju" → "j", "ɜɹ" → "ɝ"), or none.
std::optional<QString> representativeIpaFor(const QString& symbol);

// "English (rough)", "French", "Russian" or "Spanish".
QString firstLanguageLabel(const QString& cardLanguage);

}  // namespace tarvello::app
