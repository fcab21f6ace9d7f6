/*
 * Builds a short practice set out of the pinyin chart. buildPinyinSet keeps the cells the callback
 * accepts, links them through the contrast pairs, ranks each chart section with the two rank
 * functions, deals up to four units in turn over the sections and expands each into rounds. The
 * seed decides just the partner of a listening round and the side it stands on; which units are
 * dealt comes from focus, progress and time. Partner links join accepted cells alone, so both
 * choices of a listening round have passed the callback.
 */
#include "screens/pinyin_practice/pinyin_set.hpp"

#include <QHash>
#include <QSet>

#include <algorithm>

#include "tarvello_mandarin_readings/mandarin_ipa.hpp"
#include "util/core/lcg.hpp"

namespace tarvello::app {

QString PinyinRound::section() const {
    return pinyinChartSectionForUnit(cell.unitId).value_or(QString());
}

QList<PinyinChartCell> PinyinSet::units() const {
    QList<PinyinChartCell> out;
    QSet<QString> seen;
    for (const PinyinRound& r : rounds)
        if (!seen.contains(r.cell.unitId)) {
            seen.insert(r.cell.unitId);
            out.append(r.cell);
        }
    return out;
}

QString pinyinSyllableIpa(const QString& pinyin, int tone) {
    return mandarin::mandarinSyllableIpa(pinyin, tone);
}

const QList<QPair<QString, QString>>& pinyinContrastPairs() {
    static const QList<QPair<QString, QString>> pairs = [] {
        const char* rows[][2] = {
            {"má", "mǎ"},    {"mā", "má"}, {"mǎ", "mà"},  {"mā", "mà"},   {"mà", "ma"},  {"b", "p"},
            {"d", "t"},      {"g", "k"},   {"j", "q"},    {"z", "c"},     {"zh", "ch"},  {"j", "zh"},
            {"q", "ch"},     {"x", "sh"},  {"z", "zh"},   {"c", "ch"},    {"s", "sh"},   {"n", "l"},
            {"f", "h"},      {"l", "r"},   {"an", "ang"}, {"en", "eng"},  {"in", "ing"}, {"ian", "iang"},
            {"uan", "uang"}, {"un", "ün"}, {"u", "ü"},    {"e", "o"},     {"ai", "ei"},  {"ao", "ou"},
            {"ie", "üe"},    {"i", "ü"},   {"a", "e"},    {"ong", "eng"}, {"iao", "iu"}, {"uo", "ou"}};
        QList<QPair<QString, QString>> out;
        for (const auto& row : rows) out.append({QString::fromUtf8(row[0]), QString::fromUtf8(row[1])});
        return out;
    }();
    return pairs;
}

int pinyinFocusRank(const PinyinChartCell& cell, const QStringList& focus) {
    if (focus.isEmpty()) return 0;
    if (cell.phoneme && focus.contains(*cell.phoneme)) return 1;
    return focus.contains(cell.ipa(&pinyinSyllableIpa)) ? 1 : 0;
}

int pinyinScheduleRank(const PinyinChartCell& cell, const PinyinProgressMap& progress, FsrsTime now) {
    // A unit without a record ranks the same as one that was asked but is still at the untouched
    // stage.
    const auto it = progress.find(cell.unitId);
    if (it == progress.end() || it->second.stage == PinyinUnitStage::untouched) return 0;
    if (it->second.stage == PinyinUnitStage::retired) return 3;
    return it->second.isDueAt(now) ? 1 : 2;
}

PinyinSet buildPinyinSet(int count, const QStringList& focus,
                         const std::function<bool(const PinyinChartCell&)>& playable,
                         const PinyinProgressMap& progress, std::int64_t seed, std::optional<FsrsTime> now) {
    // One instant serves the whole build, so two cells cannot be judged due against different
    // clocks.
    const FsrsTime at = now.value_or(fsrsTimeFrom(QDateTime::currentDateTimeUtc()));
    QHash<QString, PinyinChartCell> byLabel;
    // An empty callback accepts no cell, so the build ends in an empty set instead of calling an
    // empty function.
    for (const PinyinChartCell& cell : allPinyinChartCells())
        if (playable && playable(cell)) byLabel.insert(cell.pinyin, cell);
    if (byLabel.isEmpty()) return {};

    QHash<QString, QList<PinyinChartCell>> partners;
    for (const auto& [a, b] : pinyinContrastPairs()) {
        const auto first = byLabel.constFind(a), second = byLabel.constFind(b);
        if (first == byLabel.cend() || second == byLabel.cend()) continue;
        // Each pair counts both ways: with all its cells playable, zh collects ch, j and z, in
        // table order.
        partners[a].append(*second);
        partners[b].append(*first);
    }

    struct Ranked {
        PinyinChartCell cell;
        int focus = 0, schedule = 0;
    };
    QList<QList<PinyinChartCell>> sections;
    for (const PinyinChartSection& section : pinyinChartSections()) {
        QList<Ranked> cells;
        for (const auto& row : section.rows)
            for (const auto& cell : row)
                if (cell && byLabel.contains(cell->pinyin))
                    cells.append(
                        {*cell, pinyinFocusRank(*cell, focus), pinyinScheduleRank(*cell, progress, at)});
        if (cells.isEmpty()) continue;
        // Focus outweighs schedule, so a retired cell in the focus (1, 3) goes before an untouched
        // one outside it (0, 0). The stable sort leaves ties in chart order.
        std::stable_sort(cells.begin(), cells.end(), [](const Ranked& a, const Ranked& b) {
            if (a.focus != b.focus) return a.focus > b.focus;
            return a.schedule < b.schedule;
        });
        QList<PinyinChartCell> ordered;
        for (const Ranked& r : cells) ordered.append(r.cell);
        sections.append(ordered);
    }

    Lcg lcg(seed);
    constexpr int kUnits = 4;
    QList<PinyinChartCell> picks;
    QList<int> next(sections.size(), 0);
    // Each pass takes one cell per section: with three well-filled sections the fourth pick is the
    // second cell of the first section. A pass that deals nothing means the sections have run out,
    // and ends the loop.
    for (bool dealt = true; dealt && picks.size() < kUnits;) {
        dealt = false;
        for (int s = 0; s < sections.size() && picks.size() < kUnits; ++s) {
            if (next[s] >= sections[s].size()) continue;
            picks.append(sections[s][next[s]++]);
            dealt = true;
        }
    }

    PinyinSet set;
    // The number is the count of rounds at the time of the call, so the id has to be made before
    // its round is appended.
    const auto roundId = [&set](const PinyinChartCell& cell, const char* kind) {
        return QStringLiteral("%1-%2-%3").arg(cell.unitId).arg(set.rounds.size()).arg(QLatin1String(kind));
    };
    for (const PinyinChartCell& cell : picks) {
        const QList<PinyinChartCell> others = partners.value(cell.pinyin);
        if (!others.isEmpty()) {
            // The partner is drawn before the side; swapping the two draws would change the set a
            // given seed yields.
            const PinyinChartCell partner = others[lcg.next(static_cast<int>(others.size()))];
            const bool targetFirst = lcg.next(2) == 0;
            PinyinRound r;
            r.id = roundId(cell, "listen");
            r.kind = PinyinRoundKind::listen;
            r.cell = cell;
            r.choices =
                targetFirst ? QList<PinyinChartCell>{cell, partner} : QList<PinyinChartCell>{partner, cell};
            r.answerIndex = targetFirst ? 0 : 1;
            set.rounds.append(r);
        }
        // A tone whose contrast partners are all unplayable therefore yields no round.
        if (!cell.unitId.startsWith(QStringLiteral("tone_"))) {
            PinyinRound r;
            r.id = roundId(cell, "say");
            r.kind = PinyinRoundKind::say;
            r.cell = cell;
            set.rounds.append(r);
        }
    }
    // A negative count keeps all rounds. The cut goes by rounds, not units, so it can drop the
    // speaking round of a unit whose listening round stays.
    if (count >= 0 && set.rounds.size() > count) set.rounds = set.rounds.mid(0, count);
    return set;
}

}  // namespace tarvello::app
