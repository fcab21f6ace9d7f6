#pragma once
// The daily workout as it is stored and shown: the plan, its blocks, and today's progress through
// it. The plan's JSON is the plan column of the day's workout plan row and is read back on every
// later load of that day, so its keys and defaults are a storage format.

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/db/workout_rows.hpp"
#include "services/curriculum/curriculum_path.hpp"

namespace tarvello::app {

// Why the plan has its shape. The order is the look-up order of stored names.
enum class WorkoutSituation { firstDay, normal, caughtUp, lowSignal, voiceRest, returnAfterAbsence };
// How a block is run and measured.
enum class WorkoutBlockKind { wordReview, pathStep, reading, freeSpeech, exercise };
// The learner-facing reason of a block.
enum class WorkoutBlockReason {
    dueReview,
    currentPathStep,
    transferCheck,
    habitPreservation,
    signalSafe,
    warmup,
    errorRepair,
    connectedSpeech
};

// The value names, as stored in the plan JSON.
const char* nameOf(WorkoutSituation situation);
const char* nameOf(WorkoutBlockKind kind);
const char* nameOf(WorkoutBlockReason reason);
const char* nameOf(CurriculumStepKind kind);
// Diagnostics only: "WorkoutPlanStatus.inProgress" and the like.
QString debugText(WorkoutSituation situation);
QString debugText(WorkoutBlockKind kind);
QString debugText(WorkoutBlockReason reason);
QString debugText(WorkoutPlanStatus status);

// The stored status by its wire name ("in_progress"); any other text is `ready`.
inline WorkoutPlanStatus workoutPlanStatusFromWire(const std::string& text) {
    return workoutPlanStatusFromStored(text);
}

// A stored plan that cannot be read: JSON that does not decode or a value of the wrong type.
class WorkoutPlanFormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct WorkoutBlock {
    QString id;  // unique in the plan: the recipe slot's name, "free" for the fallback, "encore-<n>"
    WorkoutBlockKind kind = WorkoutBlockKind::reading;
    WorkoutBlockReason reason = WorkoutBlockReason::warmup;
    int estimatedMinutes = 3;
    bool countsForStability = false;  // the result may be recorded as skill evidence
    // Path-step blocks only.
    std::optional<QString> curriculumStepId;
    std::optional<CurriculumStepKind> curriculumStepKind;
    std::optional<QString> curriculumScenarioId;
    std::optional<int> curriculumScenarioRevision;
    std::optional<QString> targetSkillId;
    std::optional<QString> evidencePolicyId;
    QStringList targetPhonemes;
    std::optional<QString> exerciseKindId;  // one of the fifteen exercise kind ids

    bool operator==(const WorkoutBlock&) const = default;

    nlohmann::ordered_json toJson() const;
    // Throws WorkoutPlanFormatError; unknown names and missing optional keys take the defaults.
    static WorkoutBlock fromJson(const nlohmann::json& json);
    // What kind of practice produced a measurement of this block ("path:passage", "exercise:
    // sound.drill", "reading", ...): skill evidence counts distinct contexts.
    QString evidenceContextKey() const;
};

struct WorkoutPlan {
    WorkoutSituation situation = WorkoutSituation::normal;
    QList<WorkoutBlock> blocks;  // in the order the learner runs them
    int dailyBudgetMinutes = 15;

    bool operator==(const WorkoutPlan&) const = default;

    int totalEstimatedMinutes() const;
    nlohmann::ordered_json toJson() const;
    static WorkoutPlan fromJson(const nlohmann::json& json);  // throws WorkoutPlanFormatError
    std::string toJsonText() const { return toJson().dump(); }
    static WorkoutPlan fromJsonText(const std::string& text);  // throws WorkoutPlanFormatError
};

// Today's workout as the screens hold it; replaced by an updated copy after each block.
struct TodayWorkout {
    std::int64_t planRowId = 0;
    QString dayKey;  // local "YYYY-MM-DD"
    WorkoutPlan plan;
    QSet<QString> doneBlockIds;
    std::int64_t activeSeconds = 0;  // the clamped seconds of every completed block
    WorkoutPlanStatus status = WorkoutPlanStatus::ready;

    bool operator==(const TodayWorkout&) const = default;

    // A plan without blocks is never complete.
    bool isComplete() const;
    int remainingMinutes() const;
    std::optional<WorkoutBlock> nextBlock() const;

    // From a stored row; throws WorkoutPlanFormatError when its plan JSON cannot be read.
    static TodayWorkout fromRow(const WorkoutPlanRow& row);
};

}  // namespace tarvello::app
