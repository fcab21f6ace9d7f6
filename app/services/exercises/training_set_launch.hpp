#pragma once
// Opening one item of a training set through the exercise kinds that run today: a sound drill
// for a drill item, the listening exercise for a minimal-pair item, and a reading take on the
// capture screen for a script or pasted-text item.

#include <QWidget>

#include <functional>

#include "services/exercises/exercise_dispatch.hpp"
#include "services/exercises/training_set_planner.hpp"

namespace tarvello::app {

struct Script;

// The exercise an item runs as: "sound.drill" or "sound.perception" aimed at the item's sounds
// (for a pair set, the planned sounds among its contrast); none for the items that are read.
std::optional<ExerciseSpec> trainingSetItemExercise(const TrainingSetItem& item);

// Runs the item; a script or pasted-text item is handed to `read` and gives `unreported`. An
// item without content to run gives `unavailable`.
OutcomeFuture launchTrainingSetItem(QWidget* context, const TrainingSetItem& item,
                                    const ExerciseLaunchers& launchers,
                                    const std::function<void(const Script&)>& read);

}  // namespace tarvello::app
