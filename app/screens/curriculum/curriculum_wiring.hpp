#pragma once

// The curriculum's wiring: the guided path's destination and the home's continue card, whose
// steps run through the exercise kinds' launchers and are recorded as lessons, built from the
// App's shared services.

#include <QFuture>

#include <functional>

class QWidget;

namespace tarvello::app {

struct CurriculumPath;
struct CurriculumStep;
struct CurriculumUnit;
class SettingsStore;
struct ShellEnv;
struct SharedServices;
struct WorkoutBlock;

// The workout block a curriculum step practised from the path stands for.
WorkoutBlock curriculumStepBlock(const CurriculumStep& step);

// Runs the step's next session above `context` through the exercise kinds' launchers; when the
// learner finished it, the lesson is measured from what it stored and, when it shows real work,
// the step is marked completed. True only then. A kind that cannot run falls back to the sound
// drill or the pair screen on the step's targets, else says why and hands on to the next step of
// `path` (the step's own) that is not completed, past the end of the step's unit too.
QFuture<bool> runCurriculumStep(SharedServices& s, SettingsStore* store, QWidget* context,
                                const CurriculumPath& path, const CurriculumStep& step);

// The home destination's curriculum continue card; `onStart` runs as a step starts.
QWidget* makeHomeContinueSlot(SharedServices& s, SettingsStore* store, QWidget* parent,
                              std::function<void()> onStart);

// The curriculum destination, its steps and the home's continue card for `store`'s learner.
void wireCurriculum(SharedServices& s, SettingsStore* store, ShellEnv& e);

}  // namespace tarvello::app
