#include "services/exercises/training_set_launch.hpp"

namespace tarvello::app {

std::optional<ExerciseSpec> trainingSetItemExercise(const TrainingSetItem& item) {
    ExerciseSpec spec;
    spec.id = QStringLiteral("training-") + item.id;
    switch (item.kind) {
        case TrainingSetItemKind::phonemeDrill:
            spec.kindId = QStringLiteral("sound.drill");
            spec.targetPhonemes = item.targetSounds;
            return spec;
        case TrainingSetItemKind::minimalPair:
            spec.kindId = QStringLiteral("sound.perception");
            for (const auto& hit : item.hits) spec.targetPhonemes << hit.first;
            return spec;
        case TrainingSetItemKind::scriptReading:
        case TrainingSetItemKind::pastedText:
            return std::nullopt;
    }
    return std::nullopt;
}

OutcomeFuture launchTrainingSetItem(QWidget* context, const TrainingSetItem& item,
                                    const ExerciseLaunchers& launchers,
                                    const std::function<void(const Script&)>& read) {
    if (const auto exercise = trainingSetItemExercise(item))
        return launchExerciseSpec(context, *exercise, launchers, {.askForConfiguration = false});
    if (!item.script || !read) return QtFuture::makeReadyFuture(ExerciseOutcome::unavailable);
    read(item.script->script);
    return QtFuture::makeReadyFuture(ExerciseOutcome::unreported);
}

}  // namespace tarvello::app
