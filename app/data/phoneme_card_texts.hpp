#pragma once
// The sound card's own texts, written for each interface language: the articulation tip of a
// sound, the note for a sound the learner left out, and the note for a sound heard in its place.

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace tarvello::app {

// The tip of the card of an English vowel followed by its r ("ɑɹ", "ɔɹ"), whatever the vowel.
inline constexpr const char* kRhoticCardTipSymbol = "+ɹ";

// None where the card has no such text, or for a language it does not speak (the caller then
// shows the catalogue's general hint, never another language's text).
std::optional<QString> soundCardTip(const QString& symbol, const QString& localeName);
std::optional<QString> soundCardOmissionNote(const QString& symbol, const QString& localeName);
// Heard symbol → note, in table order.
QList<QPair<QString, QString>> soundCardSubstitutionNotes(const QString& symbol, const QString& localeName);

}  // namespace tarvello::app
