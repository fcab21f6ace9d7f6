#include "engine/review/review_key_space.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "data/prosody/scripts/script.hpp"
#include "engine/scoring/decoder_witness_policy.hpp"
#include "engine/scoring/phoneme_equivalence.hpp"

namespace tarvello::app {

namespace {

bool matchesScriptWord(const QString& word, int index, const QStringList& scriptWords) {
    if (index < 0 || index >= scriptWords.size()) return false;
    const QString n = normalizeScriptWord(word);
    return !n.isEmpty() && n == normalizeScriptWord(scriptWords[index]);
}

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

std::map<int, int> timelineWordScoresByWordIndex(const QString& languageCode,
                                                 const std::optional<ReviewTimeline>& timeline,
                                                 const TimelineScoreOptions& options) {
    std::map<int, int> scores;
    if (!timeline) return scores;
    for (const auto& w : timeline->words) {
        if (!options.scriptWords.isEmpty() && !matchesScriptWord(w.word, w.wordIndex, options.scriptWords))
            continue;
        std::optional<int> value;
        if (w.scoreable) {
            const auto cap =
                phonemeCap(w.actualIpa.value_or(QString()), w.expectedIpa, languageCode, options);
            value = w.score && cap ? std::min(*w.score, *cap) : w.score ? w.score : cap;
        } else if (w.reason == QStringLiteral("absent")) {
            value = options.thresholds.absentScore;
        }
        if (!value) continue;
        const auto [it, inserted] = scores.try_emplace(w.wordIndex, *value);
        if (!inserted && *value < it->second) it->second = *value;
    }
    return scores;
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

int estimateScriptCursorFromElapsed(int elapsedMs, int wordCount, double wordsPerMinute, int marginWords) {
    if (elapsedMs <= 0 || wordCount <= 0 || !(wordsPerMinute > 0)) return 0;
    const double words = std::ceil(double(elapsedMs) * wordsPerMinute / 60000.0);
    return int(std::clamp<double>(marginWords + words, 0, wordCount));
}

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

ScriptAlignment alignToScript(const QStringList& recognizedWords, const QStringList& scriptWords) {
    const std::size_t n = std::size_t(recognizedWords.size()), m = std::size_t(scriptWords.size());
    ScriptAlignment out;
    out.recognizedToScript.assign(n, std::nullopt);
    out.scriptToRecognized.assign(m, std::nullopt);
    QStringList r, s;
    for (const auto& w : recognizedWords) r << normalizeScriptWord(w);
    for (const auto& w : scriptWords) s << normalizeScriptWord(w);
    const auto same = [&](std::size_t i, std::size_t j) {
        return !r[qsizetype(i)].isEmpty() && r[qsizetype(i)] == s[qsizetype(j)];
    };
    std::vector<std::vector<int>> score(n + 1, std::vector<int>(m + 1, 0));
    for (std::size_t i = 1; i <= n; ++i) score[i][0] = -int(i);
    for (std::size_t j = 1; j <= m; ++j) score[0][j] = -int(j);
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j)
            score[i][j] = std::max({score[i - 1][j - 1] + (same(i - 1, j - 1) ? 1 : -1), score[i - 1][j] - 1,
                                    score[i][j - 1] - 1});
    // Trace back preferring the diagonal, then skipping a recognised word.
    std::size_t i = n, j = m;
    while (i > 0 && j > 0) {
        const bool match = same(i - 1, j - 1);
        if (score[i][j] == score[i - 1][j - 1] + (match ? 1 : -1)) {
            if (match) {
                out.recognizedToScript[i - 1] = int(j - 1);
                out.scriptToRecognized[j - 1] = int(i - 1);
            }
            --i;
            --j;
        } else if (score[i][j] == score[i - 1][j] - 1) {
            --i;
        } else {
            --j;
        }
    }
    return out;
}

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
    for (auto m : accentMarkers)
        if (const auto s = scriptIndexOf(m.wordIndex)) {
            m.wordIndex = *s;
            p.accentMarkers.append(m);
        }
    for (auto m : stressMarkers)
        if (const auto s = scriptIndexOf(m.wordIndex)) {
            m.wordIndex = *s;
            p.stressMarkers.append(m);
        }
    return p;
}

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
        if (band(*l) != band(*f)) ++bandChanges;
        if (band(*l) == off && band(*f) != off) ++redToNot;
        if (*f < *l) ++down;
        if (*l < *f) ++up;
        delta += std::llabs((long long)*l - *f);
    }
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
