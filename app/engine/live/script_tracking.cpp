/*
 * Follows a reader through a known script by aligning the recognised words with the script words
 * and deriving a cursor, the index of the next word to read. The alignment fills a score table
 * over normalised words, whose similarity comes from edit distance, and walks it back to find the
 * matched pairs. The tracker stores the heard words, realigns them on each new word and limits how
 * far the cursor may jump. A separate check decides from cursor, quiet and elapsed time whether
 * the script counts as finished.
 */
#include "engine/live/script_tracking.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tarvello::app {

// Keeps two rows of the edit table instead of all of it. Distances count UTF-16 units: "kitten" to
// "sitting" is 3.
int levenshteinDistance(const QString& a, const QString& b) {
    if (a.isEmpty()) return static_cast<int>(b.size());
    if (b.isEmpty()) return static_cast<int>(a.size());
    std::vector<int> previous(static_cast<size_t>(b.size()) + 1);
    std::vector<int> current(previous.size());
    for (size_t j = 0; j < previous.size(); ++j) previous[j] = static_cast<int>(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = static_cast<int>(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int substitution = previous[static_cast<size_t>(j - 1)] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[static_cast<size_t>(j)] =
                std::min({previous[static_cast<size_t>(j)] + 1, current[static_cast<size_t>(j - 1)] + 1,
                          substitution});
        }
        // After the swap the finished row is in previous, which is why the result is read from
        // there.
        std::swap(previous, current);
    }
    return previous.back();
}

// One minus the edit distance over the longer length: "kitten" and "sitting" give 1 - 3/7 = 0.57.
// An empty word scores 0 even against another empty one, so words that normalise to nothing do not
// look identical.
double wordSimilarity(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty()) return 0.0;
    if (a == b) return 1.0;
    const auto longer = static_cast<double>(std::max(a.size(), b.size()));
    return 1.0 - static_cast<double>(levenshteinDistance(a, b)) / longer;
}

namespace {
enum class Trace : unsigned char { done, diag, up, left };
}

ScriptAlignment alignToScriptRolling(const QStringList& heardWords, const QStringList& scriptWords,
                                     const RollingScriptAlignmentOptions& o) {
    const auto n = static_cast<size_t>(heardWords.size());
    const auto m = static_cast<size_t>(scriptWords.size());
    ScriptAlignment out;
    out.recognizedToScript.assign(n, std::nullopt);
    out.scriptToRecognized.assign(m, std::nullopt);
    if (n == 0 || m == 0) return out;
    QStringList heard;
    QStringList script;
    // Each word yields one entry, even an empty one, so indices here stay valid for the caller's
    // lists.
    for (const QString& w : heardWords) heard << normalizeScriptWord(w);
    for (const QString& w : scriptWords) script << normalizeScriptWord(w);
    const size_t width = m + 1;
    std::vector<double> score((n + 1) * width, 0.0);
    std::vector<Trace> trace((n + 1) * width, Trace::done);
    std::vector<double> similarity(n * m);
    auto at = [width](size_t i, size_t j) { return i * width + j; };
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < m; ++j)
            similarity[i * m + j] =
                wordSimilarity(heard[static_cast<qsizetype>(i)], script[static_cast<qsizetype>(j)]);
    // The borders charge for heard words before any script word and for script words skipped at
    // the start, so a late start in the script has its price.
    for (size_t i = 1; i <= n; ++i) {
        score[at(i, 0)] = score[at(i - 1, 0)] + o.heardGapScore;
        trace[at(i, 0)] = Trace::up;
    }
    for (size_t j = 1; j <= m; ++j) {
        score[at(0, j)] = score[at(0, j - 1)] + o.scriptGapScore;
        trace[at(0, j)] = Trace::left;
    }
    for (size_t i = 1; i <= n; ++i) {
        for (size_t j = 1; j <= m; ++j) {
            const double p = similarity[(i - 1) * m + (j - 1)];
            // A similar enough pair earns in proportion to its similarity, any other pair the flat
            // mismatch score. The strict comparisons below keep the diagonal on a tie, then prefer
            // dropping a heard word to skipping a script word.
            double best =
                score[at(i - 1, j - 1)] + (p >= o.minSimilarity ? o.matchWeight * p : o.mismatchScore);
            Trace step = Trace::diag;
            if (const double up = score[at(i - 1, j)] + o.heardGapScore; up > best) {
                best = up;
                step = Trace::up;
            }
            if (const double left = score[at(i, j - 1)] + o.scriptGapScore; left > best) {
                best = left;
                step = Trace::left;
            }
            score[at(i, j)] = best;
            trace[at(i, j)] = step;
        }
    }
    // All heard words must be used, but the script may stop anywhere, so the unread rest costs
    // nothing. On equal scores the later script position wins.
    size_t end = 0;
    for (size_t j = 0; j <= m; ++j)
        if (score[at(n, j)] >= score[at(n, end)]) end = j;

    size_t i = n;
    size_t j = end;
    int matches = 0;
    int furthest = -1;
    while (i > 0 || j > 0) {
        const Trace step = trace[at(i, j)];
        if (step == Trace::diag && i > 0 && j > 0) {
            // A diagonal step may also pair two unlike words; those stay unmatched in both maps
            // and do not move the cursor.
            if (similarity[(i - 1) * m + (j - 1)] >= o.minSimilarity) {
                out.recognizedToScript[i - 1] = static_cast<int>(j - 1);
                out.scriptToRecognized[j - 1] = static_cast<int>(i - 1);
                ++matches;
                furthest = std::max(furthest, static_cast<int>(j - 1));
            }
            --i;
            --j;
        } else if (step == Trace::up && i > 0) {
            --i;
        } else if (j == 0) {
            break;
        } else {
            --j;
        }
    }
    // The cursor is one past the furthest matched word: a last match at index 4 gives 5.
    // Confidence is the matched share of the heard words, so 3 of 4 give 0.75.
    out.cursor = matches == 0 ? 0 : std::clamp(furthest + 1, 0, static_cast<int>(m));
    out.confidence = static_cast<double>(matches) / static_cast<double>(n);
    return out;
}

ScriptPositionTracker::ScriptPositionTracker(QStringList scriptWords)
    : scriptWords_(std::move(scriptWords)) {}

// Realigns the whole history, so a new word can change how earlier ones were paired. A word that
// normalises to nothing is not stored and leaves the cursor alone.
int ScriptPositionTracker::observe(const QString& word) {
    const QString normalized = normalizeScriptWord(word);
    if (normalized.isEmpty() || scriptWords_.isEmpty()) return cursor_;
    heard_.append(word);
    int next = alignToScriptRolling(heard_, scriptWords_).cursor;
    // A restart counts only if it lies behind both the cursor and the alignment's own answer.
    // Repeating the word just read gives the cursor itself and so moves nothing.
    if (const auto restart = restartPositionFor(normalized); restart && *restart < cursor_ && *restart < next)
        next = *restart;
    const auto count = static_cast<int>(scriptWords_.size());
    // One word can move the cursor only within this window, whatever the alignment says;
    // maxCursor_ keeps the furthest point when the cursor goes back.
    const int low = std::clamp(cursor_ - kBacktrackWords, 0, count);
    const int high = std::clamp(cursor_ + kAdvanceWords + 1, 0, count);
    cursor_ = std::clamp(next, low, high);
    maxCursor_ = std::max(maxCursor_, cursor_);
    return cursor_;
}

// Looks for the word among the last kBacktrackWords script words before the cursor and returns the
// position after the best match, or none if the match is too weak.
std::optional<int> ScriptPositionTracker::restartPositionFor(const QString& normalized) const {
    const auto count = static_cast<int>(scriptWords_.size());
    if (cursor_ == 0 || count == 0) return std::nullopt;
    const int from = std::clamp(cursor_ - kBacktrackWords, 0, count - 1);
    const int to = std::clamp(cursor_ - 1, 0, count - 1);
    std::optional<int> best;
    double bestSimilarity = -1.0;
    for (int i = from; i <= to; ++i) {
        const QString candidate = normalizeScriptWord(scriptWords_[i]);
        if (candidate.isEmpty()) continue;
        const double similarity = wordSimilarity(normalized, candidate);
        // Scanning towards the cursor, an equal similarity moves the choice closer to it.
        if (similarity >= bestSimilarity) {
            bestSimilarity = similarity;
            best = i;
        }
    }
    if (!best || bestSimilarity < kRestartMinSimilarity) return std::nullopt;
    return *best + 1;
}

bool shouldAutoCompleteScriptAfterQuiet(int cursor, int elapsedMs, bool cursorFromEngine, int quietMs,
                                        std::optional<int> cursorSettledMs, int scriptWordCount,
                                        bool voiceSeen) {
    if (!voiceSeen || scriptWordCount <= 0 || cursor <= 0) return false;
    // An engine cursor that has stood still for 3 seconds can stand in for 3 seconds of quiet, so
    // continuing sound does not block completion.
    const bool settled = cursorFromEngine && cursorSettledMs && *cursorSettledMs >= 3000;
    if (quietMs < 3000 && !settled) return false;
    if (elapsedMs < 6000) return false;
    const int n = scriptWordCount;
    // The cursor must be near the end by both measures. With 10 words the tail is 3 and need is
    // max(7, 9) = 9; with 100 words the tail is capped at 8 and need is max(92, 85) = 92.
    const int tail = std::clamp(static_cast<int>(std::ceil(0.14 * n)), 3, 8);
    const int need = std::max(n - tail, static_cast<int>(std::ceil(0.85 * n)));
    if (cursor < need) return false;
    // A cursor that does not come from the engine is not enough alone: the estimate from elapsed
    // time must also have reached the last word.
    return cursorFromEngine || estimateScriptCursorFromElapsed(elapsedMs, n, 165) >= n - 1;
}

}  // namespace tarvello::app
