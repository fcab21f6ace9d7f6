#pragma once
// The sound card's own texts, written for each interface language: the articulation tip of a
// sound, the note for a sound the learner left out, and the note for a sound heard in its place.

#include <QList>
#include <QPair>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>

namespace tarvello::app {

// The tip of the card of an English vowel followed by its r ("ɑɹ", "ɔɹ"), whatever the vowel.
inline constexpr const char* kRhoticCardTipSymbol = "+ɹ";

// The interface languages the card's texts are written in, in the order of each row's texts.
inline constexpr std::array<const char*, 13> kCardTextLanguages{"en", "de", "es", "fr", "it", "ja", "ko",
                                                                "lt", "nl", "pt", "ru", "tr", "zh"};

// The row texts' index of the locale's language; none for a language the card does not speak.
std::optional<std::size_t> cardTextLanguageIndex(const QString& localeName);

// None where the card has no such text, or for a language it does not speak (the caller then
// shows the catalogue's general hint, never another language's text).
std::optional<QString> soundCardTip(const QString& symbol, const QString& localeName);
std::optional<QString> soundCardOmissionNote(const QString& symbol, const QString& localeName);
// Heard symbol → note, in table order.
QList<QPair<QString, QString>> soundCardSubstitutionNotes(const QString& symbol, const QString& localeName);

}  // namespace tarvello::app
