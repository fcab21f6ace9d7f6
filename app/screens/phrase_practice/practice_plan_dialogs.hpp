#pragma once

// The two small dialogs that shape a session before it starts: which sound to drill, at which
// level and how many sentences; and whether phrases are mixed or share one focus, and how many.
// Each answers its choice, or none when the learner cancels or dismisses it.

#include <QFuture>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

#include "services/exercises/phrase_bank.hpp"

namespace tarvello::app {

class TvDialogHost;

struct SoundDrillPlan {
    QString sound;
    std::optional<QString> level;  // none: any level
    int count = 0;
    bool operator==(const SoundDrillPlan&) const = default;
};

struct PhrasePracticePlan {
    int count = 8;
    std::optional<QString> focus;  // none: mixed
    bool operator==(const PhrasePracticePlan&) const = default;
};

enum class PhrasePracticeMode { mixed, focus };

// Per sound, the number of tongue twisters at each level.
struct SoundDrillCoverage {
    QMap<QString, QMap<QString, int>> twisters;
    // The covered sounds, most twisters first, ties by symbol.
    QStringList soundsFor() const;
    // All five levels for a covered sound and a positive count, else none.
    QStringList levelsFor(const QString& sound, int count) const;
};

// The coverage's sounds headed by the preferred ones it covers (those without limit), then
// the others up to 12 in all.
QStringList offeredDrillSounds(const SoundDrillCoverage& coverage, const QStringList& preferred);

// "/" + the normalised symbol + "/".
QString drillSoundLabel(const QString& sound);

// Completes with none at once, without a dialog, when no sound is offered.
QFuture<std::optional<SoundDrillPlan>> showSoundDrillPlan(QWidget* context, int proposedCount,
                                                          const SoundDrillCoverage& coverage,
                                                          const QStringList& preferredSounds);
QFuture<std::optional<PhrasePracticePlan>> showPhrasePracticePlan(QWidget* context, const PhraseBank& bank);

}  // namespace tarvello::app
