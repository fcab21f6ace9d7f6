#pragma once
// The words of the session debrief: a headline and a body per page, chosen from small pools of
// catalogue sentences by the page's seed and the session's facts, and the texts of the stat
// tiles, all in the interface language. Pure.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

#include "services/rewards/session_debrief.hpp"

namespace tarvello::app {

struct DebriefCopy {
    QString headline;
    QString body;  // may be empty
    bool operator==(const DebriefCopy&) const = default;
};

// headlines[|seed| mod n], bodies[(|seed| / 5) mod m]: headline and body vary apart.
DebriefCopy debriefPick(std::int64_t seed, const QStringList& headlines, const QStringList& bodies);

class AppLocalizations;

DebriefCopy debriefCopyFor(const AppLocalizations& texts, const DebriefScreen& screen,
                           const SessionDebriefFacts& facts);

// "×2" for a whole multiplier, else one decimal in the interface language's form ("×1.5",
// German "×1,5").
QString debriefMultiplierText(const AppLocalizations& texts, double multiplier);
// Milliseconds of speech as the whole seconds the facts carry, halves away from zero.
int debriefSpokenSeconds(std::int64_t spokenMs);

QString debriefStatValue(const DebriefStat& stat);
// The tile's small line: the accuracy as the language writes a percentage, the unit of the number.
std::optional<QString> debriefStatDetail(const AppLocalizations& texts, const DebriefStat& stat);

}  // namespace tarvello::app
