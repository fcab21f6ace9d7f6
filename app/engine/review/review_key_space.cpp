/*
 * Brings the word numberings of a review (timeline, recognised words, script words) into one index
 * space and derives word scores and script progress from them. When a script is given, a timeline
 * entry is accepted for an index only if its normalised word equals the script's word there;
 * values numbered by recognised word are carried over through the alignment from alignToScript.
 * projectReviewOntoScript joins the two routes, preferring timeline values and falling back to
 * recognised ones. Separate helpers estimate how much of the script a take has reached and count
 * how two transcripts differ. Nothing is kept between calls.
 */
#include "engine/review/review_key_space.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include <QHash>

#include "data/prosody/scripts/script.hpp"
#include "engine/scoring/decoder_witness_policy.hpp"
#include "engine/scoring/phoneme_equivalence.hpp"

namespace tarvello::app {

namespace {

// The index alone is not enough, since an entry may be numbered by heard word instead of script
// word. Words that normalise to nothing never match, even each other.
bool matchesScriptWord(const QString& word, int index, const QStringList& scriptWords) {
    if (index < 0 || index >= scriptWords.size()) return false;
    const QString n = normalizeScriptWord(word);
    return !n.isEmpty() && n == normalizeScriptWord(scriptWords[index]);
}

// Finds the highest score the heard sounds allow a word, from the number of target phones counted
// as mismatched under the language's near-equivalence rule. None means no cap: the expected IPA is
// blank, gives no targets, or has no counted mismatch.
std::optional<int> phonemeCap(const QString& actual, const QString& expected, const QString& language,
                              const TimelineScoreOptions& o) {
    if (expected.trimmed().isEmpty()) return std::nullopt;
    const auto evidence = decoderWitnessIpaEvidence(actual.toStdString(), expected.toStdString(),
                                                    language.toStdString(), o.preserveLength);
    const int targets = int(evidence.diff.expected.size());
    if (targets == 0) return std::nullopt;
    const NearEquivalence rule =
        o.nearEquivalent ? learnerProjectedNearEquivalence(o.nearEquivalent, language.toStdString())
                         : NearEquivalence{};
    const int count = countTargetMismatches(evidence.diff, rule);
    if (count == 0) return std::nullopt;
    return o.thresholds.capForMismatchCount(count, targets);
}

struct RollingAlignment {
    int cursor = 0;
    double confidence = 0;
};

// Live words matched in order against the script words from `start`, each looking a few
// words ahead so that a skipped or misrecognised word does not stop the walk.
RollingAlignment alignRolling(const QStringList& liveWords, const QStringList& scriptWords, int start) {
    // The window includes the word at the current position, so from position 5 the script words 5
    // to 12 are tried. A live word not found there leaves the position where it was.
    constexpr int kLookAhead = 8;
    RollingAlignment out;
    if (liveWords.isEmpty()) return out;
    int position = start, matched = 0;
    for (const auto& live : liveWords) {
        const QString n = normalizeScriptWord(live);
        if (n.isEmpty()) continue;
        for (int i = position; i < std::min<int>(int(scriptWords.size()), position + kLookAhead); ++i) {
            if (normalizeScriptWord(scriptWords[i]) == n) {
                ++matched;
                position = i + 1;
                out.cursor = position;
                break;
            }
        }
    }
    out.confidence = double(matched) / double(liveWords.size());
    return out;
}

}  // namespace

// Where several timeline words share an index the lowest value wins: 80 and 60 at index 3 give 60.
// A word that is neither absent nor scoreable adds nothing, so a missing index means unscored, not
// zero.
std::map<int, int> timelineWordScoresByWordIndex(const QString& languageCode,
                                                 const std::optional<ReviewTimeline>& timeline,
                                                 const TimelineScoreOptions& options) {
    std::map<int, int> scores;
    if (!timeline) return scores;
    // A long take says the same words again and again: each pair's cap is worked out once.
    std::map<std::pair<QString, QString>, std::optional<int>> caps;
    for (const auto& w : timeline->words) {
        if (!options.scriptWords.isEmpty() && !matchesScriptWord(w.word, w.wordIndex, options.scriptWords))
            continue;
        std::optional<int> value;
        if (w.reason == QStringLiteral("absent")) {
            // Nothing was heard for a word left out: there is no heard line to cap it by.
            value = options.thresholds.leftOutWordScore(w.score);
        } else if (w.scoreable) {
            const QString actual = w.actualIpa.value_or(QString());
            // Language and options stay fixed for the whole call, so the two IPA strings are
            // enough as a key. A stored none also counts as known and is not worked out again.
            auto known = caps.find({actual, w.expectedIpa});
            if (known == caps.end())
                known = caps.emplace(std::pair{actual, w.expectedIpa},
                                     phonemeCap(actual, w.expectedIpa, languageCode, options))
                            .first;
            const auto cap = known->second;
            // The cap can only lower a score: 90 with a cap of 70 gives 70, while 60 stays 60.
            // When just one of the two is present, that one is used.
            value = w.score && cap ? std::min(*w.score, *cap) : w.score ? w.score : cap;
        }
        if (!value) continue;
        const auto [it, inserted] = scores.try_emplace(w.wordIndex, *value);
        if (!inserted && *value < it->second) it->second = *value;
    }
    return scores;
}

// An empty script accepts all absent words here, whereas scriptMatchedTimelineAlignments returns
// nothing for one.
std::set<int> timelineLeftOutWordIndexes(const std::optional<ReviewTimeline>& timeline,
                                         const QStringList& scriptWords) {
    std::set<int> out;
    if (!timeline) return out;
    for (const auto& w : timeline->words)
        if (w.reason == QStringLiteral("absent") &&
            (scriptWords.isEmpty() || matchesScriptWord(w.word, w.wordIndex, scriptWords)))
            out.insert(w.wordIndex);
    return out;
}

QList<PhonemeAlignment> scriptMatchedTimelineAlignments(const std::optional<ReviewTimeline>& timeline,
                                                        const QStringList& scriptWords) {
    QList<PhonemeAlignment> out;
    if (!timeline || scriptWords.isEmpty()) return out;
    for (const auto& p : timeline->phonemes)
        if (matchesScriptWord(p.word, p.wordIndex, scriptWords))
            out.append({p.wordIndex, p.ipa, p.startMs, p.endMs, p.score, p.scoreable, p.reason, p.label});
    return out;
}

// Ten seconds at 115 words a minute is 19.17 words, rounded up to 20; a margin of 4 makes 24,
// which is then limited to the word count. The negated test on the rate also turns away NaN.
int estimateScriptCursorFromElapsed(int elapsedMs, int wordCount, double wordsPerMinute, int marginWords) {
    if (elapsedMs <= 0 || wordCount <= 0 || !(wordsPerMinute > 0)) return 0;
    const double words = std::ceil(double(elapsedMs) * wordsPerMinute / 60000.0);
    return int(std::clamp<double>(marginWords + words, 0, wordCount));
}

// Takes the further of two estimates, one from the words heard and one from the time elapsed. At
// 10 s in a 100-word script, a cursor of 12 gives 18 by speech and 24 by time, so the answer is
// 24. Speech matched with less than 0.35 confidence is ignored, and with neither estimate the
// whole script is used.
int scriptSpineWordCount(int durationMs, const QStringList& liveWords, const QStringList& scriptWords) {
    const int n = int(scriptWords.size());
    if (n == 0) return 0;
    int spoken = 0;
    if (!liveWords.isEmpty()) {
        const auto a = alignRolling(liveWords, scriptWords, 0);
        if (a.cursor > 0 && a.confidence >= 0.35) spoken = std::clamp(a.cursor + 6, 1, n);
    }
    const int elapsed = durationMs <= 0 ? 0 : estimateScriptCursorFromElapsed(durationMs, n, 115, 4);
    const int c = std::max(spoken, elapsed);
    return c > 0 ? std::clamp(c, 1, n) : n;
}

QStringList scriptSpineWords(int durationMs, const QStringList& liveWords, const QStringList& scriptWords) {
    return scriptWords.mid(0, scriptSpineWordCount(durationMs, liveWords, scriptWords));
}

// Strings and objects with a text field may be mixed in one array; a text that is not a string is
// kept in its JSON form, so 5 becomes "5". Blank and other entries are dropped, so positions in
// the result can differ from those in the array.
QStringList persistedLiveWords(const nlohmann::json& value) {
    QStringList out;
    if (!value.is_array()) return out;
    for (const auto& e : value) {
        QString text;
        if (e.is_string()) {
            text = QString::fromStdString(e.get<std::string>()).trimmed();
        } else if (e.is_object() && e.contains("text")) {
            const auto& t = e["text"];
            text = QString::fromStdString(t.is_string() ? t.get<std::string>() : t.dump()).trimmed();
        }
        if (!text.isEmpty()) out.append(text);
    }
    return out;
}

namespace {

// The normalised words as numbers, equal words equal numbers; an empty word gets a number of
// its own, so it matches nothing.
std::pair<std::vector<int>, std::vector<int>> wordCodes(const QStringList& recognized,
                                                        const QStringList& script) {
    QHash<QString, int> codes;
    int unmatched = -1;
    // Both lists go through the same table and the same falling counter, so codes can be compared
    // across them and two blank words never share a number.
    const auto codesOf = [&](const QStringList& words) {
        std::vector<int> out;
        out.reserve(std::size_t(words.size()));
        for (const auto& w : words) {
            const QString n = normalizeScriptWord(w);
            if (n.isEmpty()) {
                out.push_back(unmatched--);
                continue;
            }
            auto it = codes.constFind(n);
            if (it == codes.cend()) it = codes.insert(n, int(codes.size()));
            out.push_back(*it);
        }
        return out;
    };
    auto r = codesOf(recognized);
    return {std::move(r), codesOf(script)};
}

// The alignment's scores for the cells whose offset i − j lies within [lo, hi], row by row;
// a cell outside reads as unreachable.
class BandScores {
  public:
    // A quarter of the lowest int leaves room to subtract step costs from an unreachable cell
    // without overflow.
    static constexpr int kOut = std::numeric_limits<int>::min() / 4;

    // Cell (i, j) holds the best score for aligning the first i recognised words with the first j
    // script words: +1 for a match, −1 for a mismatch and −1 for a word skipped on either side.
    // Rows must be filled in rising i and j, because a cell reads its upper, left and upper-left
    // neighbours.
    BandScores(const std::vector<int>& r, const std::vector<int>& s, int lo, int hi)
        : n_(int(r.size())), m_(int(s.size())), lo_(lo), hi_(hi), rowStart_(std::size_t(n_) + 2, 0) {
        for (int i = 0; i <= n_; ++i)
            rowStart_[std::size_t(i) + 1] = rowStart_[std::size_t(i)] + std::size_t(lastJ(i) - firstJ(i) + 1);
        cells_.resize(rowStart_.back());
        for (int i = 0; i <= n_; ++i) {
            int* row = &cells_[rowStart_[std::size_t(i)]];
            const int first = firstJ(i);
            for (int j = first; j <= lastJ(i); ++j) {
                int v;
                if (i == 0) {
                    v = -j;
                } else if (j == 0) {
                    v = -i;
                } else {
                    const bool same = r[std::size_t(i) - 1] == s[std::size_t(j) - 1];
                    v = std::max({at(i - 1, j - 1) + (same ? 1 : -1), at(i - 1, j) - 1,
                                  j > first ? row[j - 1 - first] - 1 : kOut});
                }
                row[j - first] = v;
            }
        }
    }
    int at(int i, int j) const {
        if (j < firstJ(i) || j > lastJ(i)) return kOut;
        return cells_[rowStart_[std::size_t(i)] + std::size_t(j - firstJ(i))];
    }

  private:
    // The band moves along with i: with offsets −8 to 8, row 20 holds columns 12 to 28, cut to the
    // table's edges.
    int firstJ(int i) const { return std::max(0, i - hi_); }
    int lastJ(int i) const { return std::min(m_, i - lo_); }
    // rowStart_ is sized from n_ and members are initialised in declaration order, so n_ has to
    // stay declared before it.
    int n_, m_, lo_, hi_;
    std::vector<std::size_t> rowStart_;
    std::vector<int> cells_;
};

}  // namespace

ScriptAlignment alignToScript(const QStringList& recognizedWords, const QStringList& scriptWords) {
    const int n = int(recognizedWords.size()), m = int(scriptWords.size());
    ScriptAlignment out;
    out.recognizedToScript.assign(std::size_t(n), std::nullopt);
    out.scriptToRecognized.assign(std::size_t(m), std::nullopt);
    if (n == 0 || m == 0) return out;
    const auto [r, s] = wordCodes(recognizedWords, scriptWords);
    // A take mostly follows its script, so the best path keeps near the diagonal: only a band of
    // offsets around it is scored, widened until no path leaving the band could score as much
    // (a path reaching `gaps` gap steps scores at most (n + m − 3 · gaps) / 2). The result is
    // then the full alignment's, the same path included; the widest band is the full table.
    const int delta = n - m;
    std::optional<BandScores> score;
    for (int margin = 8;; margin *= 2) {
        const int lo = std::max(-m, std::min(0, delta) - margin),
                  hi = std::min(n, std::max(0, delta) + margin);
        score.emplace(r, s, lo, hi);
        if (lo == -m && hi == n) break;
        // Leaving the band and returning costs margin + 1 gaps each way, on top of the gaps the
        // difference in length forces. For 100 words on both sides and margin 8 that is 18 gaps,
        // so the doubled score must exceed 146: with 13 misread words it is 2 · 74 and the search
        // stops, with 14 it is 2 · 72 and the margin grows to 16.
        const long long leavingGaps = std::llabs(delta) + 2LL * margin + 2;
        // The comparison is strict because an equally good path outside the band could change
        // which one the trace picks.
        if (2LL * score->at(n, m) > (long long)(n) + m - 3 * leavingGaps) break;
    }
    // Trace back preferring the diagonal, then skipping a recognised word.
    int i = n, j = m;
    while (i > 0 && j > 0) {
        const bool match = r[std::size_t(i) - 1] == s[std::size_t(j) - 1];
        const int here = score->at(i, j);
        // A mismatch step uses up a word on both sides without linking them. Words remaining when
        // either side runs out stay unlinked too.
        if (here == score->at(i - 1, j - 1) + (match ? 1 : -1)) {
            if (match) {
                out.recognizedToScript[std::size_t(i) - 1] = j - 1;
                out.scriptToRecognized[std::size_t(j) - 1] = i - 1;
            }
            --i;
            --j;
        } else if (here == score->at(i - 1, j) - 1) {
            --i;
        } else {
            --j;
        }
    }
    return out;
}

// None when the script is blank or has no words. Otherwise both IPA lists get one entry per script
// word, blank where neither the timeline nor the aligned recognised word supplies one.
std::optional<ReviewScriptProjection> projectReviewOntoScript(
    const QStringList& actualIpas, const QStringList& expectedIpas, const std::optional<QString>& script,
    const QList<AccentMarker>& accentMarkers, const QStringList& recognizedWords,
    const QList<StressMarker>& stressMarkers, const QList<ReviewTimelineWord>& timelineWords) {
    const QString text = script.value_or(QString()).trimmed();
    if (text.isEmpty()) return std::nullopt;
    ReviewScriptProjection p;
    p.scriptWords = scriptWordTokens(text);
    if (p.scriptWords.isEmpty()) return std::nullopt;
    const auto alignment = alignToScript(recognizedWords, p.scriptWords);
    p.scriptToRecognized = alignment.scriptToRecognized;
    p.recognizedToScript = alignment.recognizedToScript;

    std::map<int, const ReviewTimelineWord*> matched;  // a later matching word replaces an earlier one
    for (const auto& w : timelineWords)
        if (matchesScriptWord(w.word, w.wordIndex, p.scriptWords)) matched[w.wordIndex] = &w;
    for (qsizetype i = 0; i < p.scriptWords.size(); ++i) {
        const auto found = matched.find(int(i));
        const ReviewTimelineWord* w = found == matched.end() ? nullptr : found->second;
        const auto recognized = p.scriptToRecognized[std::size_t(i)];
        const auto fromRecognized = [&](const QStringList& list) {
            return recognized && *recognized >= 0 && *recognized < list.size() ? list[*recognized]
                                                                               : QString();
        };
        const QString expected = w ? w->expectedIpa.trimmed() : QString();
        p.expectedIpas << (expected.isEmpty() ? fromRecognized(expectedIpas) : expected);
        const QString actual = w && w->actualIpa ? w->actualIpa->trimmed() : QString();
        p.actualIpas << (actual.isEmpty() ? fromRecognized(actualIpas) : actual);
    }
    const auto scriptIndexOf = [&](std::int64_t recognized) -> std::optional<int> {
        if (recognized < 0 || recognized >= std::int64_t(p.recognizedToScript.size())) return std::nullopt;
        return p.recognizedToScript[std::size_t(recognized)];
    };
    // The engine files a marker under the script's word of its index; one that names another word
    // (a heard one) moves to the script word that word was heard for.
    for (auto m : accentMarkers) {
        if (matchesScriptWord(QString::fromStdString(m.word), int(m.wordIndex), p.scriptWords)) {
            p.accentMarkers.append(m);
        } else if (const auto s = scriptIndexOf(m.wordIndex)) {
            m.wordIndex = *s;
            p.accentMarkers.append(m);
        }
    }
    // Stress markers are taken as numbered by recognised word, so they go through the alignment
    // without a word check; one whose word has no script partner is dropped.
    for (auto m : stressMarkers)
        if (const auto s = scriptIndexOf(m.wordIndex)) {
            m.wordIndex = *s;
            p.stressMarkers.append(m);
        }
    return p;
}

// The lists run from 0 to the largest index so that a word index can address them directly: words
// at 0 and 2 give three entries with a blank at 1. Negative indexes are skipped. If an index
// repeats, the last word's text stays, while its score is the lowest.
std::optional<ReviewTimelineWordSource> reviewTimelineWordSource(
    const std::optional<ReviewTimeline>& timeline, const QString& languageCode) {
    if (!timeline || timeline->words.isEmpty()) return std::nullopt;
    int largest = -1;
    for (const auto& w : timeline->words) largest = std::max(largest, w.wordIndex);
    if (largest < 0) return std::nullopt;
    ReviewTimelineWordSource out;
    for (int i = 0; i <= largest; ++i) {
        out.words << QString();
        out.expectedIpas << QString();
        out.actualIpas << QString();
    }
    for (const auto& w : timeline->words) {
        if (w.wordIndex < 0) continue;
        out.words[w.wordIndex] = w.word;
        out.expectedIpas[w.wordIndex] = w.expectedIpa;
        out.actualIpas[w.wordIndex] = w.actualIpa.value_or(QString());
    }
    out.alignments = phonemeAlignmentsFromReviewTimeline(timeline);
    out.scores = timelineWordScoresByWordIndex(languageCode, timeline);
    return out;
}

// Words are paired by position, ignoring case, and are not realigned, so an extra word early in
// one transcript can leave the later positions unmatched. Positions past the end of the shorter
// transcript are not looked at.
nlohmann::ordered_json compareLiveFinal(const DetailTranscript& live, const DetailTranscript& final) {
    enum Band { off, near, good };
    const auto band = [](int s) {
        s = std::clamp(s, 0, 100);
        return s >= 85 ? good : s >= 70 ? near : off;
    };
    const auto at = [](const OptionalIndexes& l, qsizetype i) {
        return i < qsizetype(l.size()) ? l[i] : std::nullopt;
    };
    int matched = 0, both = 0, bandChanges = 0, redToNot = 0, liveOnly = 0, finalOnly = 0, up = 0, down = 0;
    long long delta = 0;
    for (qsizetype i = 0; i < std::min(live.words.size(), final.words.size()); ++i) {
        if (live.words[i].toLower() != final.words[i].toLower()) continue;
        ++matched;
        const auto l = at(live.wordScores, i), f = at(final.wordScores, i);
        if (!l && f) ++finalOnly;
        if (l && !f) ++liveOnly;
        if (!l || !f) continue;
        ++both;
        // A live 68 against a final 72 counts as a band change, a move out of the lowest band and
        // a rise, and adds 4 to the sum. The sum uses the raw scores; clamping applies only to the
        // band.
        if (band(*l) != band(*f)) ++bandChanges;
        if (band(*l) == off && band(*f) != off) ++redToNot;
        if (*f < *l) ++down;
        if (*l < *f) ++up;
        delta += std::llabs((long long)*l - *f);
    }
    // The mean is null when no position is scored on both sides, which keeps "nothing to compare"
    // apart from a mean of 0 and avoids dividing by zero.
    return {{"schema_version", 1},
            {"scorer", "canonical-balanced"},
            {"live_words", live.words.size()},
            {"final_words", final.words.size()},
            {"matched_positions", matched},
            {"both_scored", both},
            {"band_changes", bandChanges},
            {"live_red_final_not_red", redToNot},
            {"live_only_scored", liveOnly},
            {"final_only_scored", finalOnly},
            {"absolute_score_delta_sum", delta},
            {"mean_absolute_score_delta", both ? nlohmann::ordered_json(double(delta) / both) : nullptr},
            {"score_up", up},
            {"score_down", down}};
}

}  // namespace tarvello::app
