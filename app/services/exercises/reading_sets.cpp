#include "services/exercises/reading_sets.hpp"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include "services/exercises/reading_scripts.hpp"

namespace tarvello::app {
namespace {

constexpr int kMaxTwisterWords = 12;

qint64 wrap(qint64 seed, qint64 n) {
    const quint64 magnitude = seed < 0 ? quint64(-(seed + 1)) + 1 : quint64(seed);
    return qint64(magnitude % quint64(n));
}

bool isUsableTwister(const BundledScript& s) {
    return s.type == QLatin1String("twister") && s.status == QLatin1String("production") && s.exerciseSafe;
}

int wordCount(const QString& text) {
    return int(text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size());
}

int largestHit(const BundledScript& s) {
    int m = 0;
    for (const int v : s.phonemeHits) m = std::max(m, v);
    return m;
}

// Half the largest hit, rounded up, kept between 2 and the largest hit.
int hitThreshold(int largest) {
    return std::min(largest, std::max(2, (largest + 1) / 2));
}

int targetHits(const BundledScript& s, const QString& sound) {
    const int a = s.phonemeHits.value(sound, 0);
    if (a <= 1) return 0;
    const int m = largestHit(s);
    if (m <= 1 || a < hitThreshold(m)) return 0;
    return a;
}

int levelRank(const QString& level) {
    const int at = int(cefrLadder().indexOf(level.trimmed().toUpper()));
    return at < 0 ? 5 : at;
}

struct Candidate {
    const BundledScript* script;
    int hits;
    int words;
    int rank;
};

bool byEase(const Candidate& a, const Candidate& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    if (a.words != b.words) return a.words < b.words;
    if (a.hits != b.hits) return a.hits > b.hits;
    return a.script->script.id < b.script->script.id;
}

SentenceDrillItem sentenceItem(QString id, QString text) {
    SentenceDrillItem item;
    item.id = std::move(id);
    item.text = std::move(text);
    return item;
}

QList<SentenceDrillItem> interleave(const QList<SentenceDrillItem>& p, const QList<SentenceDrillItem>& q,
                                    int count, qint64 seed) {
    const qsizetype n = p.size(), m = q.size();
    const qsizetype ps = wrap(seed, n), qs = wrap(seed, m);
    qsizetype pi = 0, qi = 0;
    QList<SentenceDrillItem> out;
    while (out.size() < count && (pi < n || qi < m)) {
        const bool phraseTurn = out.size() % 2 == 0;
        if ((phraseTurn && pi < n) || (!phraseTurn && qi >= m))
            out << p[(ps + pi++) % n];
        else
            out << q[(qs + qi++) % m];
    }
    return out;
}

}  // namespace

QStringList TwisterCoverage::soundsFor(int atLeast) const {
    QList<std::pair<QString, int>> totals;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        int total = 0;
        for (const int v : it.value()) total += v;
        if (total > 0 && total >= atLeast) totals.append({it.key(), total});
    }
    std::stable_sort(totals.begin(), totals.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    QStringList out;
    for (const auto& [sound, total] : totals) out << sound;
    return out;
}

QStringList TwisterCoverage::levelsFor(const QString& sound, int count) const {
    if (count <= 0) return {};
    for (const int v : counts.value(sound))
        if (v > 0) return cefrLadder();
    return {};
}

TwisterCoverage twisterCoverage(const QList<BundledScript>& scripts) {
    TwisterCoverage coverage;
    QSet<QString> seen;
    for (const BundledScript& s : scripts) {
        if (!isUsableTwister(s)) continue;
        const QString text = s.script.text.trimmed();
        if (text.isEmpty() || wordCount(text) > kMaxTwisterWords) continue;
        const QString key = text.toLower();
        if (seen.contains(key)) continue;
        seen.insert(key);
        const int m = largestHit(s);
        if (m < 2) continue;
        const int threshold = hitThreshold(m);
        const QString level = s.level.trimmed().toUpper();
        for (auto it = s.phonemeHits.cbegin(); it != s.phonemeHits.cend(); ++it)
            if (it.value() >= threshold) coverage.counts[it.key()][level] += 1;
    }
    return coverage;
}

std::optional<SentenceDrillSet> buildTwisterSet(int count, const QStringList& targetSounds,
                                                const QString& /*languageCode*/, const QString& /*level*/,
                                                const QList<BundledScript>& scripts, qint64 seed) {
    QStringList targets;
    for (const QString& t : targetSounds) {
        const QString sound = t.trimmed();
        if (!sound.isEmpty() && !targets.contains(sound)) targets << sound;
    }
    if (targets.isEmpty() || count <= 0) return std::nullopt;
    QList<Candidate> candidates;
    QSet<QString> seen;
    for (const BundledScript& s : scripts) {
        if (!isUsableTwister(s)) continue;
        const QString text = s.script.text.trimmed();
        const int words = wordCount(text);
        if (text.isEmpty() || words > kMaxTwisterWords || seen.contains(text.toLower())) continue;
        int hits = 0;
        for (const QString& t : targets) hits += targetHits(s, t);
        if (hits < 1) continue;
        seen.insert(text.toLower());
        candidates.append({&s, hits, words, levelRank(s.level)});
    }
    if (candidates.isEmpty()) return std::nullopt;
    std::sort(candidates.begin(), candidates.end(), byEase);
    const qsizetype pool = std::min<qsizetype>(candidates.size(), qsizetype(count) * 3);
    const qsizetype take = std::min<qsizetype>(count, pool);
    const qsizetype start = wrap(seed, pool);
    QList<Candidate> taken;
    for (qsizetype i = 0; i < take; ++i) taken << candidates[(start + i) % pool];
    std::sort(taken.begin(), taken.end(), byEase);
    SentenceDrillSet set;
    for (qsizetype i = 0; i < taken.size(); ++i)
        set.items << sentenceItem(
            taken[i].script->script.id + QStringLiteral("-twister-") + QString::number(i),
            taken[i].script->script.text.trimmed());
    return set;
}

std::optional<SentenceDrillSet> buildCheckpointSet(int count, const QString& /*languageCode*/,
                                                   const QString& level,
                                                   const std::optional<SentenceDrillSet>& phrases,
                                                   const QList<BundledScript>& scripts, qint64 seed) {
    const QList<SentenceDrillItem> phraseItems = phrases ? phrases->items : QList<SentenceDrillItem>{};
    // The sentences of the readable texts of one level, each once, with the id of its first text.
    const auto linesOf = [&scripts](const std::optional<QString>& only) {
        QList<SentenceDrillItem> lines;
        QSet<QString> seen;
        for (const BundledScript& s : scripts) {
            if (s.type == QLatin1String("diagnostic") || s.type == QLatin1String("twister")) continue;
            if (only && s.level != *only) continue;
            const QStringList sentences = splitIntoSpeakableLines(s.script.text);
            for (qsizetype i = 0; i < sentences.size(); ++i) {
                const QString key = sentences[i].trimmed().toLower();
                if (seen.contains(key)) continue;
                seen.insert(key);
                lines << sentenceItem(s.script.id + QStringLiteral("-cp-") + QString::number(i),
                                      sentences[i]);
            }
        }
        return lines;
    };
    // The nearest level that has lines, as today's passage is chosen, else every level.
    QList<SentenceDrillItem> lines;
    for (const QString& step : levelLadder(level)) {
        lines = linesOf(step);
        if (!lines.isEmpty()) break;
    }
    if (lines.isEmpty()) lines = linesOf(std::nullopt);
    if (phraseItems.isEmpty() || lines.isEmpty()) return std::nullopt;
    SentenceDrillSet set;
    set.items = interleave(phraseItems, lines, count, seed);
    if (set.items.size() < 2) return std::nullopt;
    return set;
}

}  // namespace tarvello::app
