#pragma once
// Encore rounds: when the day's plan is done but rings are still open, a short list of extra
// exercise rounds, each aimed at one open ring. Pure; re-run on every redraw, so the list
// shrinks as the rings close. Not part of the stored plan.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "services/activity/daily_activity.hpp"
#include "services/workout/workout_plan.hpp"

namespace tarvello::app {

struct EncoreInputs {
    QSet<QString> offerableKindIds;
    QStringList topErrorSounds;  // up to 5, most frequent first
    bool operator==(const EncoreInputs&) const = default;
};

struct EncoreRound {
    WorkoutBlock block;
    ActivityRingId ring = ActivityRingId::voice;
    bool operator==(const EncoreRound&) const = default;
};

// Consecutive rounds of one exercise kind, shown as one row.
struct EncoreGroup {
    WorkoutBlock block;
    ActivityRingId ring = ActivityRingId::voice;
    int count = 1;
    bool operator==(const EncoreGroup&) const = default;
};

// At most 5 rounds, "encore-1" onwards; no kind more than 3 times.
QList<EncoreRound> composeEncore(const DailyActivity& day, const EncoreInputs& inputs);
QList<EncoreGroup> groupEncore(const QList<EncoreRound>& rounds);

}  // namespace tarvello::app
