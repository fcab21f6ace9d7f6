#include "services/curriculum/curriculum_path.hpp"

#include "data/language_registry.hpp"
#include "l10n/app_localizations.hpp"
#include "services/curriculum/composed_path.hpp"
#include "services/curriculum/curriculum_scenarios.hpp"
#include "services/exercises/exercise_availability.hpp"
#include "tone/pinyin_annotation.hpp"

namespace tarvello::app {
namespace {

CurriculumStepKind stepKindOfLesson(const QString& kind) {
    if (kind == QLatin1String("minimalPairs")) return CurriculumStepKind::minimalPairs;
    if (kind == QLatin1String("passage")) return CurriculumStepKind::passage;
    if (kind == QLatin1String("checkpoint")) return CurriculumStepKind::checkpoint;
    return CurriculumStepKind::sounds;
}

std::optional<CurriculumPath> authoredCurriculumFor(const QString& language) {
    const auto catalog = CurriculumScenarioRepository::loaded();
    const CurriculumScenario* scenario = catalog ? catalog->forLanguage(language) : nullptr;
    if (!scenario) return std::nullopt;
    CurriculumPath path;
    path.language = scenario->language;
    path.scenarioId = scenario->scenarioId;
    path.revision = scenario->revision;
    for (const CurriculumScenarioStage& stage : scenario->stages) {
        CurriculumUnit unit;
        unit.id = stage.id;
        unit.titleKey = stage.titleKey;
        unit.milestoneId = stage.milestone.id;
        unit.rewardBundleId = stage.milestone.rewardBundleId;
        for (const CurriculumScenarioLesson& lesson : stage.lessons) {
            CurriculumStep step;
            step.id = lesson.id;
            step.kind = stepKindOfLesson(lesson.kind);
            step.targetPhonemes = lesson.targetPhonemes;
            step.skillTargetId = lesson.skillTargetId;
            step.evidencePolicyId = lesson.evidencePolicyId;
            unit.steps.append(std::move(step));
        }
        path.units.append(std::move(unit));
    }
    return resolvedCurriculumForGenerated(path, {});
}

std::optional<CurriculumPath> generatedCurriculumFor(const QString& language, const QString& level) {
    if (!languageHasComposablePath(language)) return std::nullopt;
    const auto plan = composeGeneratedPath(declaredExerciseAvailability(language), language, level);
    if (!plan || plan->stages.isEmpty()) return std::nullopt;
    return toCurriculumPath(*plan);
}

std::optional<QString> authoredTitleKey(const QString& unitId) {
    const auto catalog = CurriculumScenarioRepository::loaded();
    if (!catalog) return std::nullopt;
    for (const CurriculumScenario& scenario : catalog->scenarios)
        for (const CurriculumScenarioStage& stage : scenario.stages)
            if (stage.id == unitId) return stage.titleKey;
    return std::nullopt;
}

// The title key an authored stage's key or its fixed stage id stands for.
std::optional<QString> authoredTitle(const AppLocalizations& texts, const QString& keyOrId) {
    static const QStringList stageIds{"en-u1", "en-u2", "en-u3", "en-u4", "en-u5",
                                      "fr-u1", "fr-u2", "fr-u3", "fr-u4"};
    const QStringList& keys = curriculumStageTitleKeys();
    qsizetype index = keys.indexOf(keyOrId);
    if (index < 0) index = stageIds.indexOf(keyOrId);
    if (index < 0) return std::nullopt;
    return texts.textByName(keys[index]);
}

// The focus axis a "<language>-focus-<axis id>" unit drills, with its 1-based position.
std::optional<std::pair<const PathFocusAxis*, int>> focusAxisOfUnit(const QString& unitId) {
    static const QString marker = QStringLiteral("-focus-");
    const qsizetype at = unitId.indexOf(marker);
    if (at < 0) return std::nullopt;
    const QList<PathFocusAxis>& axes = focusAxesFor(unitId.left(at));
    const QString axisId = unitId.mid(at + marker.size());
    for (int i = 0; i < axes.size(); ++i)
        if (axes[i].id == axisId) return std::make_pair(&axes[i], i + 1);
    return std::nullopt;
}

std::optional<QString> toneContrastTitle(const AppLocalizations& texts, const QString& unitId) {
    const auto axis = focusAxisOfUnit(unitId);
    if (!axis || axis->first->phonemes.size() != 2) return std::nullopt;
    const InterfaceTexts interface = texts.interfaceTexts();
    const auto first = mandarinToneCurriculumLabel(interface, axis->first->phonemes[0]);
    const auto second = mandarinToneCurriculumLabel(interface, axis->first->phonemes[1]);
    if (!first || !second) return std::nullopt;
    return texts.curriculumMandarinToneContrastTitle(*first, *second);
}

std::optional<QString> generatedUnitTitle(const AppLocalizations& texts, const QString& unitId) {
    if (unitId.contains(QLatin1String("-focus-"))) return toneContrastTitle(texts, unitId);
    static const QString corpus = QStringLiteral("-corpus-");
    if (const qsizetype at = unitId.indexOf(corpus); at >= 0)
        return texts.curriculumUnitLevelTitle(unitId.mid(at + corpus.size()).toUpper());
    return std::nullopt;
}

}  // namespace

QList<ExerciseSpec> CurriculumStep::launchSessions() const {
    if (!sessions.isEmpty()) return sessions;
    ExerciseSpec exercise;
    exercise.id = id + QStringLiteral("-s1");
    exercise.kindId = kindId.value_or(QString());
    exercise.targetPhonemes = targetPhonemes;
    return {exercise};
}

QList<ExerciseSpec> CurriculumStep::pendingSessions() const {
    if (completedSessions > 0) {
        const QList<ExerciseSpec> left = sessions.mid(completedSessions);
        if (!left.isEmpty()) return left;
    }
    return launchSessions();
}

int CurriculumUnit::completedCount() const {
    return static_cast<int>(std::count_if(steps.begin(), steps.end(), [](const CurriculumStep& step) {
        return step.state == CurriculumStepState::completed;
    }));
}

int CurriculumPath::totalSteps() const {
    int total = 0;
    for (const CurriculumUnit& unit : units) total += static_cast<int>(unit.steps.size());
    return total;
}

int CurriculumPath::completedSteps() const {
    int done = 0;
    for (const CurriculumUnit& unit : units) done += unit.completedCount();
    return done;
}

std::optional<CurriculumStepPosition> CurriculumPath::currentStep() const {
    std::optional<CurriculumStepPosition> unlocked;
    int number = 0;
    for (const CurriculumUnit& unit : units) {
        for (const CurriculumStep& step : unit.steps) {
            ++number;
            if (step.state == CurriculumStepState::current)
                return CurriculumStepPosition{&step, number, &unit};
            if (step.state == CurriculumStepState::unlocked && !unlocked)
                unlocked = CurriculumStepPosition{&step, number, &unit};
        }
    }
    return unlocked;
}

std::optional<CurriculumStepPosition> CurriculumPath::openStepAfter(const QString& stepId) const {
    bool passed = false;
    int number = 0;
    for (const CurriculumUnit& unit : units) {
        for (const CurriculumStep& step : unit.steps) {
            ++number;
            if (passed && step.state != CurriculumStepState::completed)
                return CurriculumStepPosition{&step, number, &unit};
            passed = passed || step.id == stepId;
        }
    }
    return std::nullopt;
}

CurriculumPath resolvedCurriculumForGenerated(const CurriculumPath& path, const QSet<QString>& completedIds) {
    CurriculumPath resolved = path;
    bool currentGiven = false;
    bool unlockedGiven = false;
    for (CurriculumUnit& unit : resolved.units) {
        for (CurriculumStep& step : unit.steps) {
            step.completedSessions = static_cast<int>(std::count_if(
                step.sessions.begin(), step.sessions.end(),
                [&completedIds](const ExerciseSpec& session) { return completedIds.contains(session.id); }));
            const bool allSessionsDone =
                !step.sessions.isEmpty() && step.completedSessions == step.sessions.size();
            if (completedIds.contains(step.id) || allSessionsDone) {
                step.state = CurriculumStepState::completed;
            } else if (!currentGiven) {
                step.state = CurriculumStepState::current;
                currentGiven = true;
            } else if (!unlockedGiven) {
                step.state = CurriculumStepState::unlocked;
                unlockedGiven = true;
            } else {
                step.state = CurriculumStepState::locked;
            }
        }
    }
    return resolved;
}

std::optional<CurriculumPath> previewCurriculumFor(const QString& language, const QString& level) {
    if (auto generated = generatedCurriculumFor(language, level)) return generated;
    return authoredCurriculumFor(language);
}

std::optional<CurriculumPath> resolvedCurriculumFor(const QString& language,
                                                    const QSet<QString>& completedIds, const QString& level) {
    const auto preview = previewCurriculumFor(language, level);
    if (!preview) return std::nullopt;
    return resolvedCurriculumForGenerated(*preview, completedIds);
}

bool curriculumAvailableForLanguage(const QString& language) {
    return authoredCurriculumFor(language).has_value() ||
           generatedCurriculumFor(language, QStringLiteral("B1")).has_value();
}

QString curriculumStepKindLabel(const AppLocalizations& texts, CurriculumStepKind kind) {
    switch (kind) {
        case CurriculumStepKind::sounds:
            return texts.curriculumStepKindSounds();
        case CurriculumStepKind::minimalPairs:
            return texts.curriculumStepKindMinimalPairs();
        case CurriculumStepKind::passage:
            return texts.curriculumStepKindPassage();
        case CurriculumStepKind::checkpoint:
            return texts.curriculumStepKindCheckpoint();
    }
    return texts.curriculumStepKindSounds();
}

QString curriculumUnitTitle(const AppLocalizations& texts, const QString& unitId) {
    const QString key = authoredTitleKey(unitId).value_or(unitId);
    std::optional<QString> title = authoredTitle(texts, key);
    if (!title) title = generatedUnitTitle(texts, unitId);
    if (title && !title->isEmpty()) return explainMandarinToneContours(texts.interfaceTexts(), *title);
    const auto axis = focusAxisOfUnit(unitId);
    return texts.curriculumUnitLabel(axis ? axis->second : 1);
}

}  // namespace tarvello::app
