#include "data/prosody/stress/stress_detection.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "data/prosody/stress/orthographic_stress.hpp"
#include "data/prosody/stress/stress_marks.hpp"
#include "util/ipa/language_code.hpp"

namespace tarvello::app {

namespace {
using WordGroups = QMap<int, QList<PhonemeAlignment>>;

WordGroups groupByWord(const QList<PhonemeAlignment>& alignments, bool scoreableOnly) {
    WordGroups groups;
    for (const PhonemeAlignment& alignment : alignments) {
        if (alignment.wordIndex >= 0 && alignment.startMs < alignment.endMs &&
            (!scoreableOnly || alignment.scoreable)) {
            groups[alignment.wordIndex].append(alignment);
        }
    }
    return groups;
}

QStringList ipasOf(const QList<PhonemeAlignment>& group) {
    QStringList ipas;
    for (const PhonemeAlignment& alignment : group) {
        ipas.append(alignment.ipa);
    }
    return ipas;
}

double meanRms(const QList<double>& rms, int hopMs, int startMs, int endMs) {
    if (rms.isEmpty() || hopMs <= 0 || startMs >= endMs) {
        return 0.0;
    }
    const qsizetype n = rms.size();
    const auto first = std::clamp<qsizetype>(qsizetype(std::floor(double(startMs) / hopMs)), 0, n - 1);
    const auto end = std::clamp<qsizetype>(qsizetype(std::ceil(double(endMs) / hopMs)), first + 1, n);
    double sum = 0.0;
    for (qsizetype i = first; i < end; ++i) {
        const double value = rms.at(i);
        sum += std::isfinite(value) && value >= 0.0 ? value : 0.0;
    }
    return sum / double(end - first);
}

QList<double> zScores(const QList<double>& values) {
    const qsizetype n = values.size();
    QList<double> scores(n, 0.0);
    if (n < 2) {
        return scores;
    }
    const double mean = std::accumulate(values.begin(), values.end(), 0.0) / double(n);
    double squares = 0.0;
    for (double value : values) {
        squares += (value - mean) * (value - mean);
    }
    const double deviation = std::sqrt(squares / double(n));
    if (deviation < 1e-9) {
        return scores;
    }
    for (qsizetype i = 0; i < n; ++i) {
        scores[i] = (values.at(i) - mean) / deviation;
    }
    return scores;
}

int stressedPositionInGroup(const QList<PhonemeAlignment>& group, const QList<double>& rms, int hopMs) {
    QList<int> candidates;
    for (int i = 0; i < group.size(); ++i) {
        if (isIpaVowel(group.at(i).ipa)) {
            candidates.append(i);
        }
    }
    if (candidates.isEmpty()) {
        candidates.resize(group.size());
        std::iota(candidates.begin(), candidates.end(), 0);
    }
    if (candidates.size() == 1) {
        return candidates.first();
    }
    QList<double> durations;
    QList<double> loudness;
    for (const PhonemeAlignment& phone : group) {
        durations.append(phone.endMs - phone.startMs);
        loudness.append(meanRms(rms, hopMs, phone.startMs, phone.endMs));
    }
    const QList<double> durationZ = zScores(durations);
    const QList<double> loudnessZ = zScores(loudness);
    int best = candidates.first();
    double bestSum = durationZ.at(best) + loudnessZ.at(best);
    for (int candidate : candidates.mid(1)) {
        const double sum = durationZ.at(candidate) + loudnessZ.at(candidate);
        if (!std::isnan(sum) && (std::isnan(bestSum) || sum > bestSum)) {
            best = candidate;
            bestSum = sum;
        }
    }
    return best;
}

// Each phone of `group` as the index of the word's expected token it stands for, matched in
// order; empty when a phone matches none (phones of another word, or one heard twice) or when
// a vowel of the word has no phone in the group: the word's stress cannot be judged then.
std::vector<int> tokenIndexesOf(const QList<PhonemeAlignment>& group, const QStringList& tokens) {
    std::vector<int> indexes;
    int next = 0;
    for (const PhonemeAlignment& phone : group) {
        const QString form = stripStressAndLength(phone.ipa);
        while (next < tokens.size() && stripStressAndLength(tokens.at(next)) != form) ++next;
        if (next >= tokens.size()) return {};
        indexes.push_back(next++);
    }
    for (int t = 0; t < tokens.size(); ++t)
        if (containsIpaVowel(stripStressAndLength(tokens.at(t))) &&
            std::find(indexes.begin(), indexes.end(), t) == indexes.end())
            return {};
    return indexes;
}

// The token of the vowel that the first token carrying `mark` leads to.
int stressPhonemeIndex(const QStringList& tokens, QChar mark) {
    qsizetype marked = -1;
    for (qsizetype i = 0; i < tokens.size() && marked < 0; ++i) {
        if (tokens.at(i).contains(mark)) {
            marked = i;
        }
    }
    if (marked < 0) {
        return -1;
    }
    for (qsizetype i = marked; i < tokens.size(); ++i) {
        if (containsIpaVowel(stripStressAndLength(tokens.at(i)))) {
            return int(i);
        }
    }
    return -1;
}
}  // namespace

bool languageHasLexicalStress(const std::optional<QString>& languageCode) {
    if (!languageCode || languageCode->trimmed().isEmpty()) {
        return true;
    }
    const QString base = baseLanguageCode(languageCode, QString());
    return base != QLatin1String("fr") && base != QLatin1String("ko");
}

QMap<int, int> inferUserStressedPhonemes(const QList<PhonemeAlignment>& alignments, const QList<double>& rms,
                                         int rmsHopMs) {
    QMap<int, int> stressed;
    if (alignments.isEmpty() || rms.isEmpty() || rmsHopMs <= 0) {
        return stressed;
    }
    const WordGroups groups = groupByWord(alignments, false);
    for (auto it = groups.begin(); it != groups.end(); ++it) {
        if (it->size() >= 2) {
            stressed.insert(it.key(), stressedPositionInGroup(*it, rms, rmsHopMs));
        }
    }
    return stressed;
}

QList<StressMarker> detectStressMistakes(const QStringList& expectedIpas, const QString& languageCode,
                                         const QList<PhonemeAlignment>& alignments, const QList<double>& rms,
                                         int rmsHopMs, const QStringList& words) {
    QList<StressMarker> markers;
    if (words.isEmpty() || expectedIpas.isEmpty() || !languageHasLexicalStress(languageCode) ||
        alignments.isEmpty() || rms.isEmpty() || rmsHopMs <= 0) {
        return markers;
    }
    // Live takes call this after every chunk over the whole take: only words whose expected IPA
    // has a stressed vowel among several can be judged, so only their phones are grouped.
    const int count = int(std::min(words.size(), expectedIpas.size()));
    std::vector<int> expectedAt(std::size_t(count), -1);
    bool anyCandidate = false;
    for (int i = 0; i < count; ++i) {
        const QStringList tokens = ipaTokens(expectedIpas.at(i));
        const auto vowelTokens = std::count_if(tokens.begin(), tokens.end(), [](const QString& t) {
            return containsIpaVowel(stripStressAndLength(t));
        });
        if (vowelTokens <= 1) {
            continue;
        }
        int expected = stressPhonemeIndex(tokens, QChar(kPrimaryStress));
        if (expected < 0) {
            expected = stressPhonemeIndex(tokens, QChar(kSecondaryStress));
        }
        expectedAt[std::size_t(i)] = expected;
        anyCandidate = anyCandidate || expected >= 0;
    }
    if (!anyCandidate) {
        return markers;
    }
    std::vector<QList<PhonemeAlignment>> groups(static_cast<std::size_t>(count));
    for (const PhonemeAlignment& alignment : alignments) {
        if (alignment.wordIndex >= 0 && alignment.wordIndex < count && alignment.startMs < alignment.endMs &&
            expectedAt[std::size_t(alignment.wordIndex)] >= 0) {
            groups[std::size_t(alignment.wordIndex)].append(alignment);
        }
    }
    for (int i = 0; i < count; ++i) {
        const int expected = expectedAt[std::size_t(i)];
        const QList<PhonemeAlignment>& group = groups[std::size_t(i)];
        if (expected < 0 || group.size() < 2) {
            continue;
        }
        // The stressed phone is named by the expected token it stands for, so that a remark only
        // names a vowel the word has, whatever part of the word a live chunk aligned.
        const QString& ipa = expectedIpas.at(i);
        const QStringList tokens = ipaTokens(ipa);
        const std::vector<int> tokenOf = tokenIndexesOf(group, tokens);
        if (tokenOf.empty()) {
            continue;
        }
        const int stressed = stressedPositionInGroup(group, rms, rmsHopMs);
        if (stressed < 0 || stressed >= group.size()) {
            continue;
        }
        const int actual = tokenOf[std::size_t(stressed)];
        if (actual == expected || !containsIpaVowel(stripStressAndLength(tokens.at(actual)))) {
            continue;
        }
        const int expectedOrtho = orthographicStressIndex(ipa, words.at(i));
        const int actualOrtho = orthographicStressIndexForPhoneme(actual, tokens, words.at(i));
        if (expectedOrtho < 0 || actualOrtho < 0 ||
            sameOrthographicVowelCluster(expectedOrtho, actualOrtho, words.at(i))) {
            continue;
        }
        markers.append({i, words.at(i), ipa, expected, actual, expectedOrtho, actualOrtho});
    }
    return markers;
}

QMap<int, int> inferSpokenStressOrthoIndexes(const QString& languageCode,
                                             const QList<PhonemeAlignment>& alignments,
                                             const QList<double>& rms, int rmsHopMs,
                                             const QStringList& words) {
    QMap<int, int> spoken;
    if (words.isEmpty() || !languageHasLexicalStress(languageCode)) {
        return spoken;
    }
    QList<PhonemeAlignment> kept;
    std::copy_if(alignments.begin(), alignments.end(), std::back_inserter(kept),
                 [](const PhonemeAlignment& a) { return a.scoreable && a.startMs < a.endMs; });
    const WordGroups groups = groupByWord(kept, true);
    QList<int> polysyllabic;
    for (auto it = groups.begin(); it != groups.end(); ++it) {
        const auto vowels = std::count_if(it->begin(), it->end(),
                                          [](const PhonemeAlignment& a) { return isIpaVowel(a.ipa); });
        if (vowels > 1) {
            polysyllabic.append(it.key());
        }
    }
    if (polysyllabic.isEmpty()) {
        return spoken;
    }
    const QMap<int, int> inferred = inferUserStressedPhonemes(kept, rms, rmsHopMs);
    for (int wordIndex : polysyllabic) {
        const QList<PhonemeAlignment>& group = groups[wordIndex];
        const auto found = inferred.constFind(wordIndex);
        if (found == inferred.cend() || *found < 0 || *found >= group.size() || wordIndex >= words.size()) {
            continue;
        }
        const int ortho = orthographicStressIndexForPhoneme(*found, ipasOf(group), words.at(wordIndex));
        if (ortho >= 0) {
            spoken.insert(wordIndex, ortho);
        }
    }
    return spoken;
}

}  // namespace tarvello::app
