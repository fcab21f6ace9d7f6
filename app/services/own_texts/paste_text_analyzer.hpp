#pragma once
// Turns a pasted, edited, imported or generated text into an own text, marking word by word
// which practice sounds each word gives a chance to say. The marks are quick letter-pattern
// guesses, not a transcription.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "services/own_texts/pasted_passage.hpp"

namespace tarvello::app {

struct MarkedWord {
    QString word;        // as split from the text, punctuation included
    QStringList sounds;  // IPA symbols, sorted by code units, no repeats
    bool operator==(const MarkedWord&) const = default;
};

struct PasteAnalysis {
    PastedPassage passage;
    QList<MarkedWord> markedWords;
    QStringList rankedSounds;  // most frequent first; equal counts by code units
};

// Whether a text can be analysed as a practice text.
enum class PasteTextVerdict {
    ok,
    tooLong,     // more than PasteTextAnalyzer::kMaxCharacters characters
    notLetters,  // mostly not letters of a script the product teaches (bytes of a file, symbols)
};

class PasteTextAnalyzer {
  public:
    using ClockFn = std::function<QDateTime()>;

    // The longest practice text, in characters (code points): some pages, far more than one
    // sitting reads aloud, and what the engine takes whole with any take.
    static constexpr int kMaxCharacters = 20'000;

    static PasteTextVerdict check(const QString& text);
    // Whether some of the text is in a right-to-left script or is emoji: such parts are kept
    // but never marked.
    static bool hasUnmarkedParts(const QString& text);

    // The fixed practice sounds every rule may mark, in inventory order.
    static const QStringList& soundInventory();

    // Without a clock, the device's current time; without an id, a new "paste-" id per call.
    explicit PasteTextAnalyzer(ClockFn clock = {}, std::optional<QString> id = std::nullopt)
        : clock_(std::move(clock)), id_(std::move(id)) {}

    const std::optional<QString>& id() const { return id_; }

    PasteAnalysis analyze(const QString& languageCode, const QString& text, const QString& title,
                          const QStringList& candidateSounds = {}) const;

    // The sounds one word is marked with (the word is cleaned first).
    static QStringList soundsForWord(const QString& word, const QStringList& candidates,
                                     const QString& languageCode);

  private:
    ClockFn clock_;
    std::optional<QString> id_;
};

}  // namespace tarvello::app
