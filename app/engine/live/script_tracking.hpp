#pragma once

// Following a reader through a practice script live: the rolling alignment of the heard
// words against the script with a free end, word similarity, the reader view's word-by-word
// position tracker and the rule that ends a script take after a quiet tail near its end.

#include <QString>
#include <QStringList>
#include <optional>

#include "engine/review/review_key_space.hpp"

namespace tarvello::app {

struct RollingScriptAlignmentOptions {
    double minSimilarity = 0.6;
    double matchWeight = 3;
    double heardGapScore = -0.6;
    double scriptGapScore = -0.8;
    double mismatchScore = -1.4;
};

// Edit distance over UTF-16 code units with unit costs.
int levenshteinDistance(const QString& a, const QString& b);
// 1 − distance ÷ the longer length; 1 for equal words, 0 when either is empty.
double wordSimilarity(const QString& a, const QString& b);

// The heard words against a prefix of the script (a free end in the script). `cursor` is
// the script index after the last matched word; `confidence` is matched ÷ heard words.
ScriptAlignment alignToScriptRolling(const QStringList& heardWords, const QStringList& scriptWords,
                                     const RollingScriptAlignmentOptions& options = {});

// The reader view's position: every heard word re-aligns the whole take, moving at most 4
// words back and 7 forward; a word that repeats one of the last 4 script words restarts there.
class ScriptPositionTracker {
  public:
    static constexpr int kBacktrackWords = 4;
    static constexpr int kAdvanceWords = 6;
    static constexpr double kRestartMinSimilarity = 0.6;

    explicit ScriptPositionTracker(QStringList scriptWords);
    int observe(const QString& word);
    int cursor() const { return cursor_; }
    int maxCursor() const { return maxCursor_; }
    const QStringList& heardWords() const { return heard_; }

  private:
    std::optional<int> restartPositionFor(const QString& normalized) const;

    QStringList scriptWords_;
    QStringList heard_;
    int cursor_ = 0;
    int maxCursor_ = 0;
};

// True when a script take is complete: the reader is within the last words of the script
// and has been quiet (or the engine's cursor settled) for 3 s, after at least 6 s.
bool shouldAutoCompleteScriptAfterQuiet(int cursor, int elapsedMs, bool cursorFromEngine, int quietMs,
                                        std::optional<int> cursorSettledMs, int scriptWordCount,
                                        bool voiceSeen);

}  // namespace tarvello::app
