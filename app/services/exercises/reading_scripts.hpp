#pragma once
// Which built-in script suits the learner today (the right level, the least read, a daily
// rotation), the freshness order the script picker shares, and the short warm-up cut from a
// script: consecutive sentences each comfortable to say in one breath. All pure.

#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <string>

#include "data/prosody/scripts/bundled_script.hpp"
#include "engine/dao/captures_dao.hpp"

namespace tarvello::app {

using ScriptPracticeStats = std::map<std::string, ScriptPracticeStat>;

// The five practice levels, easiest first.
const QStringList& cefrLadder();
// The level, then alternately one step below and above, two below and above, …; the whole
// ladder for anything that is not one of the five levels (compared exactly).
QStringList levelLadder(const QString& level);

// Fewest takes first; of texts with takes, the one whose newest take is oldest first;
// ties keep the given order.
QList<BundledScript> sortScriptsByFreshness(QList<BundledScript> scripts, const ScriptPracticeStats& stats);

// A reading text (no twister or diagnostic, text not blank) of the nearest level on the
// ladder, else of any level; among the least read, the one at |seed| modulo their number.
std::optional<BundledScript> pickReadableScript(const QList<BundledScript>& scripts, const QString& level,
                                                qint64 seed, const ScriptPracticeStats& practiceStats = {});

// The sentences of a text that are comfortable to say in one go, in order.
QStringList splitIntoSpeakableLines(const QString& text);

struct WarmupExtract {
    BundledScript sourceScript;
    QStringList lines;  // at least one
    int startLine = 0;  // among the source's speakable lines
    // "<source id>-warmup-<startLine>", the source's title, the lines joined by single spaces.
    Script script() const;
};

// At most `count` consecutive speakable lines, from |seed| mod (n − count + 1) when the script
// has more lines than that, else from the first; none for a script without speakable lines.
std::optional<WarmupExtract> warmupExtractFromScript(int count, const BundledScript& script, qint64 seed = 0);
// The warm-up of today's readable script (read without statistics).
std::optional<WarmupExtract> buildWarmupExtract(const QString& level, int count,
                                                const QList<BundledScript>& scripts, qint64 seed);

}  // namespace tarvello::app
