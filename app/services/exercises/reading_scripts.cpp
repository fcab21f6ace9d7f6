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

std::int64_t countOf(const ScriptPracticeStats& stats, const BundledScript& s) {
    const ScriptPracticeStat* st = statOf(stats, s);
    return st ? st->practiceCount : 0;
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

QList<BundledScript> sortScriptsByFreshness(QList<BundledScript> scripts, const ScriptPracticeStats& stats) {
    std::stable_sort(
        scripts.begin(), scripts.end(), [&stats](const BundledScript& a, const BundledScript& b) {
            const ScriptPracticeStat* sa = statOf(stats, a);
            const ScriptPracticeStat* sb = statOf(stats, b);
            const std::int64_t na = sa ? sa->practiceCount : 0;
            const std::int64_t nb = sb ? sb->practiceCount : 0;
            if (na != nb) return na < nb;
            if (na == 0) return false;
            // A read text without a known time counts as read long ago.
            const std::int64_t ta = sa->lastPracticedAt ? sa->lastPracticedAt->toMSecsSinceEpoch() : 0;
            const std::int64_t tb = sb->lastPracticedAt ? sb->lastPracticedAt->toMSecsSinceEpoch() : 0;
            return ta < tb;
        });
    return scripts;
}

std::optional<BundledScript> pickReadableScript(const QList<BundledScript>& scripts, const QString& level,
                                                qint64 seed, const ScriptPracticeStats& practiceStats) {
    QList<BundledScript> kept;
    for (const BundledScript& s : scripts)
        if (s.type != QLatin1String("twister") && s.type != QLatin1String("diagnostic") &&
            !s.script.text.trimmed().isEmpty())
            kept << s;
    if (kept.isEmpty()) return std::nullopt;
    QList<BundledScript> rung;
    for (const QString& step : levelLadder(level)) {
        for (const BundledScript& s : kept)
            if (s.level == step) rung << s;
        if (!rung.isEmpty()) break;
    }
    if (rung.isEmpty()) rung = kept;
    const QList<BundledScript> fresh = sortScriptsByFreshness(std::move(rung), practiceStats);
    const std::int64_t least = countOf(practiceStats, fresh.first());
    qsizetype run = 0;
    while (run < fresh.size() && countOf(practiceStats, fresh[run]) == least) ++run;
    return fresh[wrapIndex(seed, run)];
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
