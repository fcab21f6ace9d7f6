#pragma once
// The workout's learner-facing vocabulary, shared by the home cards and the workout views: a
// block's icon and label, its reason line, the day's situation line, a ring's label, value and
// hint, and the sentence of a challenge's goal.

#include <QString>

#include <cstdint>
#include <optional>

#include "services/activity/daily_activity.hpp"
#include "services/rewards/challenges.hpp"
#include "services/workout/workout_plan.hpp"
#include "widgets/tv_icons.hpp"

namespace tarvello::app {

class AppLocalizations;

TvIcon workoutBlockIcon(const WorkoutBlock& block);
QString workoutBlockLabel(const AppLocalizations& texts, WorkoutBlockKind kind);
QString workoutBlockDisplayLabel(const AppLocalizations& texts, const WorkoutBlock& block);
QString workoutBlockReasonLabel(const AppLocalizations& texts, WorkoutBlockReason reason);
// None for the normal day: it has no line at all.
std::optional<QString> workoutSituationLabel(const AppLocalizations& texts, WorkoutSituation situation);

QString activityRingLabel(const AppLocalizations& texts, ActivityRingId ring);
QString activityRingHint(const AppLocalizations& texts, ActivityRingId ring);
// "1:35 / 25:00" for the voice ring (minutes are never carried into hours), "2 / 3" otherwise.
QString activityRingValue(const ActivityRing& ring);

QString challengeGoalLabel(const AppLocalizations& texts, ChallengeKind kind, std::int64_t target);

}  // namespace tarvello::app
