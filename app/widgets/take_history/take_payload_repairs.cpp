#include "widgets/take_history/take_payload_repairs.hpp"

#include <QTextBoundaryFinder>

#include <array>

#include "data/prosody/scripts/script.hpp"
#include "data/prosody/scripts/script_words.hpp"
#include "data/prosody/stress/stress_marks.hpp"
#include "l10n/localization.hpp"

namespace tarvello::app {

namespace {

// Longest first, so "thank you for watching" is not cut as "thank you".
constexpr std::array kPhantomPhrases = {"thank you for watching", "thanks for watching",
                                        "thanks for listening", "thank you very much", "thank you"};
constexpr std::array kClosingWords = {"thanks", "thankyou", "bye", "goodbye"};

bool sameToken(const QString& a, const QString& b) {
    return normalizeScriptWord(a) == normalizeScriptWord(b);
}

bool endsWith(const QStringList& list, const QStringList& tail) {
    if (tail.size() > list.size()) return false;
    const qsizetype offset = list.size() - tail.size();
    for (qsizetype i = 0; i < tail.size(); ++i) {
        if (list[offset + i] != tail[i]) return false;
    }
    return true;
}

QString graphemeAt(const QString& text, int position) {
    if (text.isEmpty() || position < 0) return QStringLiteral("?");
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int index = 0;
    qsizetype start = 0;
    while (true) {
        const qsizetype end = finder.toNextBoundary();
        if (end < 0) break;
        if (index == position) return text.mid(start, end - start);
        start = end;
        ++index;
    }
    return QStringLiteral("?");
}

}  // namespace

int trailingPhantomCount(const QStringList& words, const std::optional<QString>& script) {
    if (!script || script->trimmed().isEmpty() || words.isEmpty()) return 0;
    QStringList normalized;
    normalized.reserve(words.size());
    for (const QString& w : words) normalized.append(normalizeScriptWord(w));
    QStringList scriptTokens;
    for (const QString& t : scriptWordTokens(*script)) scriptTokens.append(normalizeScriptWord(t));
    const QString lastScript = scriptTokens.isEmpty() ? QString() : scriptTokens.last();
    const qsizetype n = normalized.size();
    for (const char* phrase : kPhantomPhrases) {
        const QStringList tokens = QString::fromUtf8(phrase).split(QLatin1Char(' '));
        if (tokens.size() >= n || !endsWith(normalized, tokens)) continue;
        if (endsWith(scriptTokens, tokens)) continue;  // the script itself ends that way
        return static_cast<int>(tokens.size());
    }
    if (n <= 1) return 0;
    const QString& last = normalized.last();
    for (const char* closing : kClosingWords) {
        if (last == QLatin1String(closing) && last != lastScript) return 1;
    }
    return 0;
}

HeardWordLists repairUnstableTerminalHeardDuplicate(HeardWordLists lists,
                                                    const std::optional<QString>& script,
                                                    const std::optional<ReviewTimeline>& heardTimeline) {
    const qsizetype n = lists.words.size();
    if (!heardTimeline || n < 2) return lists;
    const qsizetype last = n - 1;
    const qsizetype previous = n - 2;
    const QStringList scriptTokens = script ? scriptWordTokens(*script) : QStringList();
    const auto& timelineWords = heardTimeline->words;
    const bool applies = !scriptTokens.isEmpty() && sameToken(lists.words[last], scriptTokens.last()) &&
                         sameToken(lists.words[last], lists.words[previous]) && timelineWords.size() == n &&
                         !timelineWords[last].scoreable && timelineWords[previous].scoreable;
    if (!applies) return lists;
    QStringList& actual = lists.actualIpas;
    if (last < actual.size() && actual[previous].trimmed().isEmpty() && !actual[last].trimmed().isEmpty()) {
        actual[previous] = actual[last];
    }
    const auto cut = [last](QStringList& list) {
        if (list.size() > last) list = list.mid(0, last);
    };
    cut(lists.actualIpas);
    cut(lists.expectedIpas);
    cut(lists.words);
    return lists;
}

std::optional<StressMarker> firstStressMarker(const nlohmann::json& value) {
    if (!value.is_array()) return std::nullopt;
    for (const auto& entry : value) {
        if (auto marker = StressMarker::fromJson(entry)) return marker;
    }
    return std::nullopt;
}

QList<StressMarker> stressMarkersFromTopLevel(const nlohmann::json& value) {
    QList<StressMarker> markers;
    if (!value.is_array()) return markers;
    for (const auto& entry : value) {
        if (auto marker = StressMarker::fromJson(entry)) markers.append(*marker);
    }
    return markers;
}

QString stressMarkerTooltip(const AppLocalizations& t, const StressMarker& marker) {
    const QString word = marker.word.isEmpty() ? QStringLiteral("·") : marker.word;
    return t.historyStressVowels(word, marker.expectedStressOrthoIndex + 1,
                                 marker.actualStressOrthoIndex + 1);
}

QString appendTooltip(const QString& tooltip, const QString& line) {
    if (line.isEmpty()) return tooltip;
    if (tooltip.isEmpty()) return line;
    if (tooltip.contains(line)) return tooltip;
    return tooltip + QStringLiteral(" — ") + line;
}

QString stressTooltipHint(const AppLocalizations& t, const QString& actualIpa, const QString& expectedIpa) {
    const int e = findStressedVowelIndex(expectedIpa).index;
    if (e < 0) return {};
    const int a = findStressedVowelIndex(actualIpa).index;
    const QString x = graphemeAt(stripStressAndLength(expectedIpa), e);
    if (a < 0) return t.historyStressOn(x);
    if (a == e) return {};
    const QString y = graphemeAt(stripStressAndLength(actualIpa), a);
    return t.historyStressOnYours(x, y);
}

void applyTopLevelStressMarkers(const AppLocalizations& t, const QList<StressMarker>& markers,
                                RecognizedStressLists lists) {
    for (const StressMarker& m : markers) {
        if (m.wordIndex < 0 || m.wordIndex >= lists.words.size()) continue;
        const auto i = static_cast<std::size_t>(m.wordIndex);
        // The per-word lists are built with the words, so every one holds index i.
        if (!lists.kinds[i]) lists.kinds[i] = viz::PhoSegKind::near;
        if (lists.expectedIpas[m.wordIndex].isEmpty()) lists.expectedIpas[m.wordIndex] = m.expectedIpa;
        lists.expectedStressIndexes[i] = m.expectedStressOrthoIndex;
        lists.spokenStressIndexes[i] = m.actualStressOrthoIndex;
        lists.tooltips[m.wordIndex] = appendTooltip(lists.tooltips[m.wordIndex], stressMarkerTooltip(t, m));
    }
}

OptionalIndexes scriptStressIndexes(int count, const QList<StressMarker>& markers) {
    OptionalIndexes indexes(static_cast<std::size_t>(std::max(count, 0)));
    for (const StressMarker& m : markers) {
        if (m.wordIndex >= 0 && m.wordIndex < count) indexes[m.wordIndex] = m.expectedStressOrthoIndex;
    }
    return indexes;
}

OptionalIndexes projectStressIndexes(const OptionalIndexes& spoken,
                                     const std::optional<OptionalIndexes>& scriptToRecognized, int count) {
    OptionalIndexes indexes(static_cast<std::size_t>(std::max(count, 0)));
    if (!scriptToRecognized) return indexes;
    const std::size_t limit = std::min(indexes.size(), scriptToRecognized->size());
    for (std::size_t i = 0; i < limit; ++i) {
        const auto r = (*scriptToRecognized)[i];
        if (r && *r >= 0 && static_cast<std::size_t>(*r) < spoken.size()) indexes[i] = spoken[*r];
    }
    return indexes;
}

}  // namespace tarvello::app
