#pragma once
// The rounds of one kana session: up to four characters, least advanced first, dealt over the
// chart's sections, each with a recognise round (which sound is this character), a listen
// round (which character was that sound) and a say round. Foils come from two fixed lists of
// look-alike and sound-alike pairs. The same seed, progress and recordings give the same set.

#include <QList>
#include <QString>
#include <functional>
#include <map>
#include <optional>

#include "data/kana_chart.hpp"
#include "engine/srs/fsrs_time.hpp"
#include "engine/srs/unit_progress.hpp"

namespace tarvello::app {

enum class KanaRoundKind { recognise, listen, say };
QString kanaRoundKindName(KanaRoundKind kind);

struct KanaRound {
    QString id;  // kana-index-kind
    KanaRoundKind kind = KanaRoundKind::say;
    KanaChartCell cell;
    QList<KanaChartCell> choices;  // empty for say rounds
    int answerIndex = 0;
    // The chart section holding the cell's kana, else empty.
    QString section() const;
    bool isTap() const { return kind != KanaRoundKind::say; }
    bool operator==(const KanaRound&) const = default;
};

struct KanaSet {
    QList<KanaRound> rounds;
    bool isEmpty() const { return rounds.isEmpty(); }
    // The distinct cells of the rounds (by kana), in round order.
    QList<KanaChartCell> units() const;
};

using KanaProgressMap = std::map<QString, KanaUnitProgress>;

// The IPA's last letter when it is one of a i ɯ e o; the rest of the IPA.
std::optional<QString> kanaNucleus(const KanaChartCell& cell);
QString kanaOnset(const KanaChartCell& cell);

// The two pair lists: reading foils for recognise rounds, listening foils for listen rounds.
const QList<std::pair<QString, QString>>& kanaReadingFoilPairs();
const QList<std::pair<QString, QString>>& kanaListeningFoilPairs();

KanaSet buildKanaSet(int count, const std::function<bool(const KanaChartCell&)>& playable,
                     const KanaProgressMap& progress, qint64 seed,
                     std::optional<FsrsTime> now = std::nullopt);

}  // namespace tarvello::app
