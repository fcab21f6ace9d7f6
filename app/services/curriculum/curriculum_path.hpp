#pragma once
// The curriculum path the learner follows: units of steps, every step in a state derived from
// the set of completed ids. A path is generated from the exercise catalogue (the usual source)
// or taken from the authored default scenario where nothing can be generated. Pure and
// synchronous, apart from reading the loaded scenario catalogue.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "services/exercises/exercise_plan.hpp"

namespace tarvello::app {

class AppLocalizations;

enum class CurriculumStepKind { sounds, minimalPairs, passage, checkpoint };
enum class CurriculumStepState { locked, unlocked, current, completed };

struct CurriculumStep {
    QString id;
    CurriculumStepKind kind = CurriculumStepKind::sounds;
    QStringList targetPhonemes;
    CurriculumStepState state = CurriculumStepState::locked;
    std::optional<QString> skillTargetId;     // authored only
    std::optional<QString> evidencePolicyId;  // authored only
    std::optional<QString> kindId;            // generated only: an exercise kind id, or a legacy one
    QList<ExerciseSpec> sessions;             // generated only
    int completedSessions = 0;

    // The sessions to run: the planned ones, else one made for the step ("<id>-s1").
    QList<ExerciseSpec> launchSessions() const;
    // The sessions not yet done; all of them again once every one is done.
    QList<ExerciseSpec> pendingSessions() const;
};

struct CurriculumUnit {
    QString id;
    QList<CurriculumStep> steps;
    std::optional<QString> titleKey;
    std::optional<QString> milestoneId;     // authored only
    std::optional<QString> rewardBundleId;  // authored only

    int completedCount() const;
};

// A step with its 1-based number across the whole path and the unit that holds it.
struct CurriculumStepPosition {
    const CurriculumStep* step = nullptr;
    int number = 0;
    const CurriculumUnit* unit = nullptr;
};

struct CurriculumPath {
    QString language;
    QList<CurriculumUnit> units;
    std::optional<QString> scenarioId;  // authored only
    std::optional<int> revision;        // authored only

    int totalSteps() const;
    int completedSteps() const;
    // The step marked current, else the first unlocked one; none when every step is done.
    // The pointers are into this path.
    std::optional<CurriculumStepPosition> currentStep() const;
    // The first step after the one with `stepId` that is not completed, in path order: the rest
    // of its unit, then the next units'. None when the id is not in the path or nothing is left.
    std::optional<CurriculumStepPosition> openStepAfter(const QString& stepId) const;
};

// The path rebuilt with states and completed-session counts: completed steps stay completed
// wherever they are; the first other step is current, the next unlocked, the rest locked.
CurriculumPath resolvedCurriculumForGenerated(const CurriculumPath& path, const QSet<QString>& completedIds);

// The generated path of a language at a level, else its authored path, with nothing completed.
std::optional<CurriculumPath> previewCurriculumFor(const QString& language,
                                                   const QString& level = QStringLiteral("B1"));
std::optional<CurriculumPath> resolvedCurriculumFor(const QString& language,
                                                    const QSet<QString>& completedIds, const QString& level);
bool curriculumAvailableForLanguage(const QString& language);

// Learner-facing texts.
QString curriculumStepKindLabel(const AppLocalizations& texts, CurriculumStepKind kind);
// Never empty: the authored title, a generated one (Mandarin tone contrasts, corpus levels) or
// "Unit <n>".
QString curriculumUnitTitle(const AppLocalizations& texts, const QString& unitId);

}  // namespace tarvello::app
