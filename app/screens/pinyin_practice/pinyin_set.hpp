#pragma once
// Tonight's pinyin rounds: up to four chart units dealt over the sections (tones, initials,
// finals) after the learner's focus and schedule, each with a listening round against a
// playable contrast partner and, for every unit but a tone, a speaking round of its example.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "data/pinyin_chart.hpp"
#include "engine/srs/fsrs_time.hpp"
#include "engine/srs/unit_progress.hpp"

namespace tarvello::app {

enum class PinyinRoundKind { listen, say };

struct PinyinRound {
    QString id;  // unit id, rounds built before it, kind: "init_b-1-say"
    PinyinRoundKind kind = PinyinRoundKind::listen;
    PinyinChartCell cell;
    QList<PinyinChartCell> choices;  // listen: target and partner in shown order
    int answerIndex = 0;

    // The chart section that holds the unit ("Tones", "Initials", "Finals"), else empty.
    QString section() const;
    bool isTone() const { return cell.unitId.startsWith(QStringLiteral("tone_")); }
    bool operator==(const PinyinRound&) const = default;
};

struct PinyinSet {
    QList<PinyinRound> rounds;
    bool isEmpty() const { return rounds.isEmpty(); }
    // The distinct cells of the rounds by unit id, in round order.
    QList<PinyinChartCell> units() const;
};

using PinyinProgressMap = std::map<QString, PinyinUnitProgress>;

// The broad IPA of a toneless syllable from the Mandarin readings package.
QString pinyinSyllableIpa(const QString& pinyin, int tone);

// The contrasts of the listening rounds, by chart label.
const QList<QPair<QString, QString>>& pinyinContrastPairs();

// Higher first: 1 when the focus holds the cell's phoneme, else its IPA; 0 otherwise or
// without a focus.
int pinyinFocusRank(const PinyinChartCell& cell, const QStringList& focus);
// Lower first: untouched 0, due 1, not due 2, retired 3.
int pinyinScheduleRank(const PinyinChartCell& cell, const PinyinProgressMap& progress, FsrsTime now);

PinyinSet buildPinyinSet(int count, const QStringList& focus,
                         const std::function<bool(const PinyinChartCell&)>& playable,
                         const PinyinProgressMap& progress, std::int64_t seed,
                         std::optional<FsrsTime> now = std::nullopt);

}  // namespace tarvello::app
