#include "services/exercises/reading_scripts.hpp"

#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>

namespace tarvello::app {
namespace {

const QString kSentenceMarks = QStringLiteral(".!?\u2026\u3002\uFF01\uFF1F\uFF1B;");

bool isSentenceMark(char32_t c) {
    return c < 0x10000 && kSentenceMarks.contains(QChar(char16_t(c)));
}

const ScriptPracticeStat* statOf(const ScriptPracticeStats& stats, const BundledScript& s) {
    const auto it = stats.find(s.script.id.toStdString());
    return it == stats.end() ? nullptr : &it->second;
}

bool isSpeakable(const QString& line) {
    QString core;
    core.reserve(line.size());
    for (const QChar c : line)
        if (!kSentenceMarks.contains(c)) core.append(c);
    core = core.trimmed();
    if (core.size() < 4 || line.size() > 160) return false;
    const QStringList pieces = core.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (pieces.size() == 1) return core.size() >= 6;
    return pieces.size() >= 2;
}

qint64 wrapIndex(qint64 seed, qint64 n) {
    // |seed| without overflow at the smallest value.
    const quint64 magnitude = seed < 0 ? quint64(-(seed + 1)) + 1 : quint64(seed);
    return qint64(magnitude % quint64(n));
}

}  // namespace

const QStringList& cefrLadder() {
    static const QStringList ladder{QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("B1"),
                                    QStringLiteral("B2"), QStringLiteral("C1")};
    return ladder;
}

QStringList levelLadder(const QString& level) {
    const QStringList& ladder = cefrLadder();
    const int at = int(ladder.indexOf(level));
    if (at < 0) return ladder;
    QStringList out{level};
    for (int step = 1; out.size() < ladder.size(); ++step) {
        if (at - step >= 0) out << ladder[at - step];
        if (at + step < ladder.size()) out << ladder[at + step];
    }
    return out;
}

namespace {

struct Freshness {
    std::int64_t count = 0;
    std::int64_t latestMs = 0;
};

// Each script's statistics looked up once: the order then compares plain numbers.
QList<Freshness> freshnessOf(const QList<const BundledScript*>& scripts, const ScriptPracticeStats& stats) {
    QList<Freshness> out;
    out.reserve(scripts.size());
    for (const BundledScript* s : scripts) {
        const ScriptPracticeStat* st = statOf(stats, *s);
        // A read text without a known time counts as read long ago.
        out.append(st ? Freshness{st->practiceCount,
                                  st->lastPracticedAt ? st->lastPracticedAt->toMSecsSinceEpoch() : 0}
                      : Freshness{});
    }
    return out;
}

QList<qsizetype> freshnessOrder(const QList<Freshness>& keys) {
    QList<qsizetype> order(keys.size());
    for (qsizetype i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&keys](qsizetype a, qsizetype b) {
        const Freshness& fa = keys[a];
        const Freshness& fb = keys[b];
        if (fa.count != fb.count) return fa.count < fb.count;
        return fa.count != 0 && fa.latestMs < fb.latestMs;
    });
    return order;
}

}  // namespace

QList<BundledScript> sortScriptsByFreshness(QList<BundledScript> scripts, const ScriptPracticeStats& stats) {
    QList<const BundledScript*> refs;
    refs.reserve(scripts.size());
    for (const BundledScript& s : scripts) refs << &s;
    QList<BundledScript> out;
    out.reserve(scripts.size());
    for (const qsizetype i : freshnessOrder(freshnessOf(refs, stats))) out << scripts[i];
    return out;
}

std::optional<BundledScript> pickReadableScript(const QList<BundledScript>& scripts, const QString& level,
                                                qint64 seed, const ScriptPracticeStats& practiceStats) {
    QList<const BundledScript*> kept;
    for (const BundledScript& s : scripts)
        if (s.type != QLatin1String("twister") && s.type != QLatin1String("diagnostic") &&
            !s.script.text.trimmed().isEmpty())
            kept << &s;
    if (kept.isEmpty()) return std::nullopt;
    QList<const BundledScript*> rung;
    for (const QString& step : levelLadder(level)) {
        for (const BundledScript* s : kept)
            if (s->level == step) rung << s;
        if (!rung.isEmpty()) break;
    }
    if (rung.isEmpty()) rung = kept;
    const QList<Freshness> keys = freshnessOf(rung, practiceStats);
    const QList<qsizetype> order = freshnessOrder(keys);
    const std::int64_t least = keys[order.first()].count;
    qsizetype run = 0;
    while (run < order.size() && keys[order[run]].count == least) ++run;
    return *rung[order[wrapIndex(seed, run)]];
}

QStringList splitIntoSpeakableLines(const QString& text) {
    QString flat = text;
    flat.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    flat.replace(QLatin1Char('\r'), QLatin1Char(' '));
    QStringList candidates;
    QString buffer;
    for (const char32_t c : flat.toUcs4()) {
        buffer.append(QString::fromUcs4(&c, 1));
        if (isSentenceMark(c)) {
            candidates << buffer.trimmed();
            buffer.clear();
        }
    }
    candidates << buffer.trimmed();
    QStringList lines;
    for (const QString& c : candidates)
        if (isSpeakable(c)) lines << c;
    return lines;
}

Script WarmupExtract::script() const {
    return Script(sourceScript.script.id + QStringLiteral("-warmup-") + QString::number(startLine),
                  lines.join(QLatin1Char(' ')), sourceScript.script.title);
}

std::optional<WarmupExtract> warmupExtractFromScript(int count, const BundledScript& script, qint64 seed) {
    const QStringList lines = splitIntoSpeakableLines(script.script.text);
    const int n = int(lines.size());
    if (n == 0 || count <= 0) return std::nullopt;
    const int start = n > count ? int(wrapIndex(seed, n - count + 1)) : 0;
    return WarmupExtract{script, lines.mid(start, count), start};
}

std::optional<WarmupExtract> buildWarmupExtract(const QString& level, int count,
                                                const QList<BundledScript>& scripts, qint64 seed) {
    const auto picked = pickReadableScript(scripts, level, seed);
    if (!picked) return std::nullopt;
    return warmupExtractFromScript(count, *picked, seed);
}

}  // namespace tarvello::app
