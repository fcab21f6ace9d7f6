#pragma once
// The composer of the day's workout: names the day's situation, walks that situation's recipe
// slot by slot and turns each slot whose condition holds into a block, within the learner's
// daily minutes. Pure: the same inputs give the same plan.

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include "services/curriculum/curriculum_path.hpp"
#include "services/workout/workout_plan.hpp"

namespace tarvello::app {

// The current curriculum step as the composer needs it.
struct WorkoutPathStep {
    QString stepId;
    QString unitId;
    CurriculumStepKind stepKind = CurriculumStepKind::sounds;
    QStringList targetPhonemes;
    std::optional<QString> scenarioId;
    std::optional<int> scenarioRevision;
    std::optional<QString> skillTargetId;
    std::optional<QString> evidencePolicyId;
    std::optional<QString> exerciseKindId;
    bool operator==(const WorkoutPathStep&) const = default;
};

struct WorkoutInputs {
    QString languageCode;  // the workspace's target language, "fr-FR"
    int requestedMinutes = 15;
    int dueWords = 0;
    bool hasHistory = false;
    int daysSincePractice = 0;  // 0 to 365
    std::optional<WorkoutPathStep> currentPathStep;
    bool lowSignal = false;        // recent recordings were too short or sparse to measure
    QStringList topErrorSounds;    // at most 3 phonemes, most important first
    QSet<QString> offerableKinds;  // exercise kind ids that may be offered now
};

enum class WorkoutSlotWhen { always, hasDueWords, hasErrorSounds, hasCurrentPathStep };

// One slot of a recipe.
struct WorkoutSlot {
    QString name;  // becomes the block id
    QStringList candidates;
    WorkoutBlockReason reason = WorkoutBlockReason::warmup;
    int minutes = 0;
    WorkoutSlotWhen when = WorkoutSlotWhen::always;
    bool focus = false;                     // targets the learner's top error sounds
    std::optional<bool> stabilityOverride;  // replaces the kind's own evidence
    bool path = false;                      // filled by the current curriculum step
};

// A skill a curriculum step targets, with the unit that holds the step.
struct SkillTarget {
    QString skillId;
    QString unitId;
    bool operator==(const SkillTarget&) const = default;
};

WorkoutSituation workoutSituationFor(const WorkoutInputs& inputs);
const QList<WorkoutSlot>& workoutRecipeFor(WorkoutSituation situation);
WorkoutPlan composeWorkout(const WorkoutInputs& inputs);
// How a block built from the exercise kind is run: reading, word review, free speech or exercise.
WorkoutBlockKind blockKindOfExercise(const QString& kindId);

// "fr-FR" gives "fr", " EN" gives "en".
QString skillLanguageOf(const QString& languageCode);
// The segment, contrast or connected-speech skill of a step; the step's own skill target id
// stands in for a composed one.
std::optional<SkillTarget> skillTargetForStep(const QString& languageCode, const CurriculumStep& step,
                                              const QString& unitId);
// Every skill of the language's preview curriculum, in the order first met.
QList<SkillTarget> skillCatalogFor(const QString& languageCode);

}  // namespace tarvello::app
