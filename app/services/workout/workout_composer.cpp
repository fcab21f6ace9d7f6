#include "services/workout/workout_composer.hpp"

#include <QHash>

#include <algorithm>

#include "services/exercises/exercise_kind.hpp"

namespace tarvello::app {

namespace {

using When = WorkoutSlotWhen;
using Reason = WorkoutBlockReason;

WorkoutSlot recipeSlot(const char* name, QStringList candidates, Reason reason, int minutes, When when,
                       bool focus = false, std::optional<bool> stability = std::nullopt) {
    return {QString::fromLatin1(name), std::move(candidates), reason, minutes, when, focus, stability, false};
}

WorkoutSlot recipePathSlot(int minutes) {
    return {QStringLiteral("path"), {},  Reason::currentPathStep, minutes, When::hasCurrentPathStep, false,
            std::nullopt,           true};
}

const QHash<WorkoutSituation, QList<WorkoutSlot>>& recipeTable() {
    static const QHash<WorkoutSituation, QList<WorkoutSlot>> table{
        {WorkoutSituation::normal,
         {recipeSlot("reading", {"read.passage", "read.warmup"}, Reason::warmup, 3, When::always),
          recipeSlot("words", {"word.repair"}, Reason::dueReview, 3, When::hasDueWords),
          recipeSlot("sounds", {"sound.starter", "sound.drill", "sound.perception"}, Reason::errorRepair, 2,
                     When::hasErrorSounds, true),
          recipeSlot("phrases", {"phrase.chunk"}, Reason::connectedSpeech, 3, When::always),
          recipePathSlot(4), recipeSlot("free", {"speak.free"}, Reason::transferCheck, 2, When::always)}},
        {WorkoutSituation::firstDay,
         {recipeSlot("warmup", {"read.warmup", "read.passage"}, Reason::warmup, 3, When::always),
          recipePathSlot(3),
          recipeSlot("phrases", {"phrase.chunk"}, Reason::connectedSpeech, 3, When::always),
          recipeSlot("free", {"speak.free"}, Reason::transferCheck, 3, When::always)}},
        {WorkoutSituation::returnAfterAbsence,
         {recipeSlot("words", {"word.repair"}, Reason::dueReview, 3, When::hasDueWords),
          recipeSlot("reading", {"read.warmup", "read.passage"}, Reason::warmup, 3, When::always)}},
        {WorkoutSituation::voiceRest,
         {recipeSlot("ear", {"sound.perception"}, Reason::signalSafe, 3, When::always, true, false),
          recipeSlot("words", {"word.repair"}, Reason::habitPreservation, 3, When::always, false, false)}},
        {WorkoutSituation::lowSignal,
         {recipeSlot("ear-first", {"sound.perception"}, Reason::signalSafe, 3, When::always, true, false),
          recipeSlot("ear", {"sound.perception"}, Reason::signalSafe, 2, When::hasErrorSounds, true, false),
          recipeSlot("words", {"word.repair"}, Reason::dueReview, 4, When::hasDueWords), recipePathSlot(4)}},
        {WorkoutSituation::caughtUp,
         {recipeSlot("free", {"speak.free"}, Reason::transferCheck, 3, When::always)}},
    };
    return table;
}

bool slotConditionHolds(When when, const WorkoutInputs& in) {
    switch (when) {
        case When::always:
            return true;
        case When::hasDueWords:
            return in.dueWords > 0;
        case When::hasErrorSounds:
            return !in.topErrorSounds.isEmpty();
        case When::hasCurrentPathStep:
            return in.currentPathStep.has_value();
    }
    return false;
}

// The exercise kind a path step practises, so no exercise slot repeats it.
std::optional<QString> reservedKindOfStep(const WorkoutPathStep& step) {
    if (step.exerciseKindId) return step.exerciseKindId;
    switch (step.stepKind) {
        case CurriculumStepKind::sounds:
            return QStringLiteral("sound.drill");
        case CurriculumStepKind::passage:
            return QStringLiteral("read.passage");
        case CurriculumStepKind::checkpoint:
            return QStringLiteral("checkpoint.mixed");
        case CurriculumStepKind::minimalPairs:
            break;
    }
    return std::nullopt;
}

std::optional<WorkoutBlock> exerciseBlockOf(const WorkoutSlot& slot, const WorkoutInputs& in,
                                            const QSet<QString>& used) {
    for (const QString& candidate : slot.candidates) {
        if (used.contains(candidate) || !in.offerableKinds.contains(candidate)) continue;
        const std::optional<ExerciseKind> kind = exerciseKindById(candidate);
        if (!kind) continue;
        WorkoutBlock b;
        b.id = slot.name;
        b.kind = blockKindOfExercise(candidate);
        b.reason = slot.reason;
        b.estimatedMinutes = slot.minutes;
        b.countsForStability =
            slot.stabilityOverride.value_or(kind->evidence == ExerciseEvidence::production);
        if (slot.focus) b.targetPhonemes = in.topErrorSounds.mid(0, 2);
        b.exerciseKindId = candidate;
        return b;
    }
    return std::nullopt;
}

WorkoutBlock pathBlockOf(const WorkoutSlot& slot, const WorkoutInputs& in, const WorkoutPathStep& step) {
    WorkoutBlock b;
    b.id = slot.name;
    b.kind = WorkoutBlockKind::pathStep;
    b.reason = slot.reason;
    b.estimatedMinutes = slot.minutes;
    b.countsForStability = slot.stabilityOverride.value_or(true);
    b.curriculumStepId = step.stepId;
    b.curriculumStepKind = step.stepKind;
    b.curriculumScenarioId = step.scenarioId;
    b.curriculumScenarioRevision = step.scenarioRevision;
    b.evidencePolicyId = step.evidencePolicyId;
    b.exerciseKindId = step.exerciseKindId;
    b.targetPhonemes = step.targetPhonemes;
    if (step.skillTargetId) {
        b.targetSkillId = step.skillTargetId;
    } else {
        CurriculumStep asStep;
        asStep.id = step.stepId;
        asStep.kind = step.stepKind;
        asStep.targetPhonemes = step.targetPhonemes;
        if (const auto target = skillTargetForStep(in.languageCode, asStep, step.unitId))
            b.targetSkillId = target->skillId;
    }
    return b;
}

WorkoutBlock fallbackBlock() {
    WorkoutBlock b;
    b.id = QStringLiteral("free");
    b.kind = WorkoutBlockKind::freeSpeech;
    b.reason = WorkoutBlockReason::transferCheck;
    b.estimatedMinutes = 3;
    b.countsForStability = true;
    b.exerciseKindId = QStringLiteral("speak.free");
    return b;
}

}  // namespace

WorkoutBlockKind blockKindOfExercise(const QString& kindId) {
    if (kindId == QLatin1String("read.passage")) return WorkoutBlockKind::reading;
    if (kindId == QLatin1String("word.repair")) return WorkoutBlockKind::wordReview;
    if (kindId == QLatin1String("speak.free")) return WorkoutBlockKind::freeSpeech;
    return WorkoutBlockKind::exercise;
}

WorkoutSituation workoutSituationFor(const WorkoutInputs& in) {
    if (!in.hasHistory) return WorkoutSituation::firstDay;
    if (in.daysSincePractice >= 7) return WorkoutSituation::returnAfterAbsence;
    if (in.lowSignal) return WorkoutSituation::lowSignal;
    if (in.dueWords > 0 || in.currentPathStep) return WorkoutSituation::normal;
    return WorkoutSituation::caughtUp;
}

const QList<WorkoutSlot>& workoutRecipeFor(WorkoutSituation situation) {
    static const QList<WorkoutSlot> none;
    const auto& table = recipeTable();
    if (const auto it = table.constFind(situation); it != table.constEnd()) return *it;
    if (const auto it = table.constFind(WorkoutSituation::normal); it != table.constEnd()) return *it;
    return none;
}

WorkoutPlan composeWorkout(const WorkoutInputs& in) {
    WorkoutPlan plan;
    plan.situation = workoutSituationFor(in);
    plan.dailyBudgetMinutes = std::clamp(in.requestedMinutes, 5, 60);
    const QList<WorkoutSlot>& recipe = workoutRecipeFor(plan.situation);
    QSet<QString> used;
    if (in.currentPathStep) {
        const bool hasPathSlot =
            std::any_of(recipe.begin(), recipe.end(), [](const WorkoutSlot& s) { return s.path; });
        if (const auto reserved = reservedKindOfStep(*in.currentPathStep); reserved && hasPathSlot)
            used.insert(*reserved);
    }
    int total = 0;
    for (const WorkoutSlot& slot : recipe) {
        if (!slotConditionHolds(slot.when, in)) continue;
        std::optional<WorkoutBlock> block;
        if (slot.path) {
            if (in.currentPathStep) block = pathBlockOf(slot, in, *in.currentPathStep);
        } else {
            block = exerciseBlockOf(slot, in, used);
            if (block) used.insert(*block->exerciseKindId);
        }
        if (!block) continue;
        // The first block is always taken; a later one that would overrun is skipped, and a
        // shorter one after it may still fit.
        if (!plan.blocks.isEmpty() && total + block->estimatedMinutes > plan.dailyBudgetMinutes) continue;
        total += block->estimatedMinutes;
        plan.blocks.append(std::move(*block));
    }
    if (plan.blocks.isEmpty()) plan.blocks.append(fallbackBlock());
    return plan;
}

QString skillLanguageOf(const QString& languageCode) {
    const QString code = languageCode.trimmed().toLower();
    const qsizetype dash = code.indexOf(QLatin1Char('-'));
    return dash < 0 ? code : code.left(dash);
}

std::optional<SkillTarget> skillTargetForStep(const QString& languageCode, const CurriculumStep& step,
                                              const QString& unitId) {
    const QString lang = skillLanguageOf(languageCode);
    const auto target = [&](const QString& composed) {
        return SkillTarget{step.skillTargetId.value_or(composed), unitId};
    };
    const auto contrast = [&] {
        QStringList sorted = step.targetPhonemes;
        std::sort(sorted.begin(), sorted.end());
        return target(lang + QStringLiteral(".contrast.") + sorted.join(QLatin1Char('-')) +
                      QStringLiteral(".production"));
    };
    const auto connected = [&] {
        return target(lang + QStringLiteral(".connected-speech.read-aloud.production"));
    };
    switch (step.kind) {
        case CurriculumStepKind::minimalPairs:
            if (step.targetPhonemes.size() >= 2) return contrast();
            return std::nullopt;
        case CurriculumStepKind::passage:
            return connected();
        case CurriculumStepKind::sounds:
        case CurriculumStepKind::checkpoint:
            if (step.targetPhonemes.isEmpty()) return connected();
            if (step.targetPhonemes.size() == 1)
                return target(lang + QStringLiteral(".segment.") + step.targetPhonemes.front() +
                              QStringLiteral(".production"));
            return contrast();
    }
    return std::nullopt;
}

QList<SkillTarget> skillCatalogFor(const QString& languageCode) {
    QList<SkillTarget> out;
    const std::optional<CurriculumPath> path = previewCurriculumFor(languageCode);
    if (!path) return out;
    QSet<QString> seen;
    for (const CurriculumUnit& unit : path->units)
        for (const CurriculumStep& step : unit.steps)
            if (const auto target = skillTargetForStep(languageCode, step, unit.id);
                target && !seen.contains(target->skillId)) {
                seen.insert(target->skillId);
                out.append(*target);
            }
    return out;
}

}  // namespace tarvello::app
