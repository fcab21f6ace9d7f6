/*
 * Builds a kana session in stages that feed one another: playable cells are gathered, foil tables
 * are made from them, each section is ranked by progress, characters are dealt from the sections,
 * and makeRound turns each into rounds. One generator runs through all the rounds in order, so
 * adding, removing or moving a draw shifts the results of those after it for the same seed.
 * Choices within a round must differ in IPA, which keeps a single right answer whether the learner
 * reads or listens.
 */
#include "services/exercises/kana_set.hpp"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <chrono>

#include "util/core/lcg.hpp"

namespace tarvello::app {
namespace {

using Pairs = QList<std::pair<QString, QString>>;
using FoilTable = QHash<QString, QList<KanaChartCell>>;

Pairs pairsOf(std::initializer_list<std::pair<const char16_t*, const char16_t*>> list) {
    Pairs out;
    for (const auto& [a, b] : list) out.append({QString::fromUtf16(a), QString::fromUtf16(b)});
    return out;
}

// Compares the sound, not the character: two kana written differently but with the same IPA count
// as one answer.
bool soundsLike(const KanaChartCell& a, const KanaChartCell& b) {
    return a.ipa == b.ipa;
}

// Enters each pair under both of its characters, so the lists need a pair in one direction only. A
// pair with an unplayable member is skipped whole, which means every foil in the table can be
// played.
FoilTable foilTable(const Pairs& pairs, const QHash<QString, KanaChartCell>& playable) {
    FoilTable table;
    for (const auto& [first, second] : pairs) {
        const auto a = playable.constFind(first);
        const auto b = playable.constFind(second);
        if (a == playable.cend() || b == playable.cend()) continue;
        table[first].append(*b);
        table[second].append(*a);
    }
    return table;
}

// Lower ranks are picked first: 0 for untouched or unknown characters, 1 for those due, 2 for
// those not yet due and 3 for retired ones.
int scheduleRank(const KanaChartCell& cell, const KanaProgressMap& progress, FsrsTime now) {
    const auto it = progress.find(cell.kana);
    if (it == progress.end() || it->second.stage == KanaUnitStage::untouched) return 0;
    if (it->second.stage == KanaUnitStage::retired) return 3;
    return it->second.isDueAt(now) ? 1 : 2;
}

// Gives nullopt when no question can be formed. The foils come first from the table for this
// round's kind, then from the rest of the chart until there are two; a single foil is still
// accepted.
std::optional<KanaRound> makeRound(const KanaChartCell& cell, const FoilTable& table, bool hasAnyFoil,
                                   int index, KanaRoundKind kind, const QList<KanaChartCell>& playableInOrder,
                                   Lcg& lcg) {
    KanaRound round;
    // The index is the number of rounds already in the set, so it counts across characters and
    // keeps ids distinct.
    round.id = QStringLiteral("%1-%2-%3").arg(cell.kana).arg(index).arg(kanaRoundKindName(kind));
    round.kind = kind;
    round.cell = cell;
    // Say rounds leave before any draw, so they don't advance the generator and have no choices.
    if (kind == KanaRoundKind::say) return round;
    QList<KanaChartCell> candidates;
    for (const KanaChartCell& foil : table.value(cell.kana))
        if (!soundsLike(foil, cell)) candidates.append(foil);
    // A character with no playable look-alike nor sound-alike is only said; one with foils of
    // the other kind only draws this round's foils from the rest of the chart.
    if (candidates.isEmpty() && !hasAnyFoil) return std::nullopt;
    QList<KanaChartCell> foils;
    const auto clashes = [&foils](const KanaChartCell& c) {
        return std::any_of(foils.begin(), foils.end(),
                           [&c](const KanaChartCell& f) { return soundsLike(f, c); });
    };
    while (foils.size() < 2 && !candidates.isEmpty()) {
        // takeAt removes the candidate whether or not it is then accepted, so the loop ends even
        // if every one clashes.
        const KanaChartCell next = candidates.takeAt(lcg.next(static_cast<int>(candidates.size())));
        if (!clashes(next)) foils.append(next);
    }
    if (foils.size() < 2) {
        QList<KanaChartCell> others;
        // Walks the ordered list and not the hash, because the draw below is by position and must
        // be repeatable for a seed.
        for (const KanaChartCell& c : playableInOrder) {
            if (c.kana == cell.kana || c.ipa == cell.ipa) continue;
            const bool sharesWithFoil = std::any_of(foils.begin(), foils.end(), [&c](const KanaChartCell& f) {
                return f.kana == c.kana || f.ipa == c.ipa;
            });
            if (!sharesWithFoil) others.append(c);
        }
        while (foils.size() < 2 && !others.isEmpty()) {
            const KanaChartCell next = others.takeAt(lcg.next(static_cast<int>(others.size())));
            // Two homophones drawn from the rest would make two right answers.
            if (!clashes(next)) foils.append(next);
        }
    }
    if (foils.isEmpty()) return std::nullopt;  // a choice of one is no question
    // There is one more slot than there are foils: with two foils the answer can go to 0, 1 or 2,
    // and inserting at 2 appends it.
    round.answerIndex = lcg.next(static_cast<int>(foils.size()) + 1);
    round.choices = foils;
    round.choices.insert(round.answerIndex, cell);
    return round;
}

}  // namespace

QString kanaRoundKindName(KanaRoundKind kind) {
    switch (kind) {
        case KanaRoundKind::recognise:
            return QStringLiteral("recognise");
        case KanaRoundKind::listen:
            return QStringLiteral("listen");
        case KanaRoundKind::say:
            break;
    }
    return QStringLiteral("say");
}

QString KanaRound::section() const {
    return kanaChartSectionForUnit(cell.kana).value_or(QString());
}

QList<KanaChartCell> KanaSet::units() const {
    QList<KanaChartCell> out;
    QSet<QString> seen;
    for (const KanaRound& r : rounds)
        if (!seen.contains(r.cell.kana)) {
            seen.insert(r.cell.kana);
            out.append(r.cell);
        }
    return out;
}

// An IPA of "ka" has the nucleus "a" and the onset "k". Without a final vowel from this set there
// is no nucleus, and kanaOnset returns the whole IPA.
std::optional<QString> kanaNucleus(const KanaChartCell& cell) {
    if (cell.ipa.isEmpty()) return std::nullopt;
    const QString last = cell.ipa.right(1);
    static const QSet<QString> nuclei{QStringLiteral("a"), QStringLiteral("i"), QString(QChar(0x026F)),
                                      QStringLiteral("e"), QStringLiteral("o")};
    if (nuclei.contains(last)) return last;
    return std::nullopt;
}

QString kanaOnset(const KanaChartCell& cell) {
    return kanaNucleus(cell) ? cell.ipa.chopped(1) : cell.ipa;
}

const Pairs& kanaReadingFoilPairs() {
    // Order matters as well as content: foilTable appends in list order and makeRound draws by
    // position, so moving a pair can change the foils that a seed gives.
    static const Pairs pairs = pairsOf({
        {u"あ", u"お"},   {u"あ", u"め"},   {u"ぬ", u"め"},   {u"ぬ", u"ね"},   {u"ね", u"れ"},
        {u"れ", u"わ"},   {u"ね", u"わ"},   {u"る", u"ろ"},   {u"そ", u"ろ"},   {u"き", u"さ"},
        {u"さ", u"ち"},   {u"ち", u"ら"},   {u"し", u"つ"},   {u"し", u"も"},   {u"い", u"り"},
        {u"く", u"へ"},   {u"て", u"へ"},   {u"す", u"む"},   {u"な", u"た"},   {u"は", u"ほ"},
        {u"ほ", u"ま"},   {u"は", u"ま"},   {u"け", u"は"},   {u"う", u"ら"},   {u"ま", u"も"},
        {u"ん", u"そ"},   {u"か", u"が"},   {u"き", u"ぎ"},   {u"こ", u"ご"},   {u"さ", u"ざ"},
        {u"し", u"じ"},   {u"た", u"だ"},   {u"と", u"ど"},   {u"は", u"ば"},   {u"ば", u"ぱ"},
        {u"ほ", u"ぼ"},   {u"ほ", u"ぽ"},   {u"ふ", u"ぶ"},   {u"き", u"きゃ"}, {u"し", u"しゅ"},
        {u"ち", u"ちょ"}, {u"に", u"にゃ"}, {u"り", u"りょ"}, {u"じ", u"じゃ"},
    });
    return pairs;
}

const Pairs& kanaListeningFoilPairs() {
    static const Pairs pairs = pairsOf({
        {u"し", u"ち"},   {u"し", u"ひ"},   {u"つ", u"す"},   {u"しゅ", u"す"}, {u"じ", u"ぢ"},
        {u"ら", u"だ"},   {u"り", u"じ"},   {u"る", u"ず"},   {u"ふ", u"ほ"},   {u"ふ", u"ぶ"},
        {u"か", u"が"},   {u"き", u"ぎ"},   {u"た", u"だ"},   {u"と", u"ど"},   {u"さ", u"ざ"},
        {u"は", u"ば"},   {u"ぱ", u"ば"},   {u"きゃ", u"か"}, {u"にゃ", u"な"}, {u"りゃ", u"ら"},
        {u"じゃ", u"ざ"}, {u"ちゃ", u"た"}, {u"ん", u"な"},
    });
    return pairs;
}

// The result is empty when nothing is playable, including when the playable callback itself is
// empty. The count limits rounds, not characters.
KanaSet buildKanaSet(int count, const std::function<bool(const KanaChartCell&)>& playable,
                     const KanaProgressMap& progress, qint64 seed, std::optional<FsrsTime> now) {
    // Read once, so that the sort compares all cells against the same instant; a moving clock
    // could make its ordering inconsistent.
    const FsrsTime at = now.value_or(
        std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()));
    QHash<QString, KanaChartCell> playableByKana;
    for (const KanaChartCell& cell : allKanaChartCells())
        if (playable && playable(cell)) playableByKana.insert(cell.kana, cell);
    if (playableByKana.isEmpty()) return {};
    QList<KanaChartCell> playableInOrder;
    QSet<QString> listed;
    // A second walk over the chart, since QHash iteration order is not stable between runs. The
    // listed set keeps a kana that occurs more than once from being offered twice.
    for (const KanaChartCell& cell : allKanaChartCells()) {
        if (!playableByKana.contains(cell.kana) || listed.contains(cell.kana)) continue;
        listed.insert(cell.kana);
        playableInOrder.append(playableByKana.value(cell.kana));
    }
    const FoilTable reading = foilTable(kanaReadingFoilPairs(), playableByKana);
    const FoilTable listening = foilTable(kanaListeningFoilPairs(), playableByKana);
    QList<QList<KanaChartCell>> sections;
    for (const KanaChartSection& section : kanaChartSections()) {
        QList<KanaChartCell> cells;
        for (const auto& row : section.rows)
            for (const auto& cell : row)
                if (cell && playableByKana.contains(cell->kana))
                    cells.append(playableByKana.value(cell->kana));
        // Stable, so cells of equal rank keep their chart order.
        std::stable_sort(cells.begin(), cells.end(), [&](const KanaChartCell& a, const KanaChartCell& b) {
            return scheduleRank(a, progress, at) < scheduleRank(b, progress, at);
        });
        if (!cells.isEmpty()) sections.append(cells);
    }
    Lcg lcg(seed);
    QList<KanaChartCell> picked;
    QList<qsizetype> next(sections.size(), 0);
    // Takes one cell per section in turn until four are picked or a whole cycle finds nothing.
    // With sections of 1 and 5 cells, the first gives one character and the second gives three.
    for (bool pickedInCycle = true; picked.size() < 4 && pickedInCycle;) {
        pickedInCycle = false;
        for (qsizetype s = 0; s < sections.size() && picked.size() < 4; ++s) {
            if (next[s] >= sections[s].size()) continue;
            picked.append(sections[s][next[s]++]);
            pickedInCycle = true;
        }
    }
    KanaSet set;
    for (const KanaChartCell& cell : picked) {
        for (const KanaRoundKind kind :
             {KanaRoundKind::recognise, KanaRoundKind::listen, KanaRoundKind::say}) {
            const FoilTable& table = kind == KanaRoundKind::listen ? listening : reading;
            const auto foilsIn = [&cell](const FoilTable& t) {
                const QList<KanaChartCell> foils = t.value(cell.kana);
                return std::any_of(foils.begin(), foils.end(),
                                   [&cell](const KanaChartCell& f) { return !soundsLike(f, cell); });
            };
            // Looks in both tables, so a character with foils in only one list can still get both
            // tap rounds.
            const bool hasAnyFoil = foilsIn(reading) || foilsIn(listening);
            if (auto round = makeRound(cell, table, hasAnyFoil, static_cast<int>(set.rounds.size()), kind,
                                       playableInOrder, lcg))
                set.rounds.append(std::move(*round));
        }
    }
    // Cut only after all the draws, so a smaller count gives the opening rounds of the same set. A
    // count of 4 can end on the second character's first round, and a negative count leaves none.
    if (set.rounds.size() > count) set.rounds = set.rounds.mid(0, std::max(0, count));
    return set;
}

}  // namespace tarvello::app
