#pragma once
// The planner's front door for one workspace: today's workout is the stored plan of the local
// day, or a plan composed from the learner's data and stored in that day's row. Created per use;
// it keeps nothing between calls.

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <memory>
#include <string>

#include "engine/takes/take_records.hpp"
#include "services/exercises/exercise_availability.hpp"
#include "services/workout/skill_stability.hpp"
#include "services/workout/workout_composer.hpp"
#include "services/workout/workout_encore.hpp"
#include "services/workout/workout_measure.hpp"
#include "services/workout/workout_plan.hpp"

namespace tarvello::app {

class ErrorLibrary;

class WorkoutService {
  public:
    WorkoutService(std::shared_ptr<ErrorLibrary> library, QString workspaceId, QString languageCode,
                   ExerciseBankChecks checks = ExerciseBankChecks::shipped());

    // "YYYY-MM-DD" of the time's own local date.
    static QString dayKey(const QDateTime& time);

    // The stored plan of today (in the system time zone), else a newly composed and stored one;
    // an abandoned plan is replaced. Library and plan-reading errors reach the caller.
    QFuture<TodayWorkout> loadToday(int requestedMinutes,
                                    const QDateTime& now = QDateTime::currentDateTime()) const;
    // What the composer is given: activity, recent takes, errors, the current path step, due
    // words and the kinds the language can offer now.
    QFuture<WorkoutInputs> gatherInputs(int requestedMinutes, const QDateTime& now) const;

    // One piece of skill evidence for a completed block of the workspace (see skill_stability.hpp).
    QFuture<QList<SkillChange>> recordSkillEvidence(const QDateTime& at, const WorkoutBlock& block,
                                                    const SkillMeasurement& measurement,
                                                    const QString& sessionKey) const {
        return app::recordSkillEvidence(library_, workspaceId_, languageCode_, at, block, measurement,
                                        sessionKey);
    }

    const QString& workspaceId() const { return workspaceId_; }
    const QString& languageCode() const { return languageCode_; }
    // The account whose reward ledger and streak shields completions use ("guest" unless set).
    void setAccountKey(const QString& key) { accountKey_ = key; }

    // Whether stored evidence shows real work for the block in [start, end]: exercise sessions and
    // their attempts, drill attempts on its sounds, captures, or practice events of the library.
    // None when the block's kind gives nothing to measure.
    QFuture<std::optional<MeasuredBlock>> measureBlock(const WorkoutBlock& block, const QDateTime& start,
                                                       const QDateTime& end) const;
    // Measures the block over [start, finish] and stores its completion; fails with
    // WorkoutBlockNotCompleted (storing nothing) when the practice left no countable work.
    QFuture<WorkoutBlockOutcome> completeBlock(const WorkoutBlock& block, const QDateTime& finish,
                                               const QDateTime& start, const TodayWorkout& today) const;
    // A curriculum step practised from the path outside the workout; no plan row is touched.
    QFuture<bool> completePathLesson(const WorkoutBlock& block, const QDateTime& finish,
                                     const QDateTime& start) const;
    // Stores the finished plan, grants the daily reward and picks the message; fails with
    // WorkoutPlanNotCompleted (storing nothing) unless the stored plan is today's and complete.
    QFuture<WorkoutFinishResult> finishPlan(const QList<WorkoutBlockOutcome>& outcomes, int dailyMinutes,
                                            const TodayWorkout& today,
                                            const QDateTime& now = QDateTime::currentDateTime()) const;
    QFuture<void> recordMessageAction(MotivationAction action, std::int64_t impressionId,
                                      const QDateTime& now = QDateTime::currentDateTime()) const;
    // What the encore rounds are composed from; any failure gives the empty inputs.
    QFuture<EncoreInputs> encoreInputs() const;

  private:
    QFuture<TodayWorkout> adoptWorkDoneElsewhere(const TodayWorkout& today, const QDateTime& now) const;
    QFuture<std::optional<MeasuredBlock>> measureExerciseBlock(const WorkoutBlock& block,
                                                               const QDateTime& start,
                                                               const QDateTime& end) const;
    QFuture<MeasuredBlock> measureSessionBlock(const QStringList& sessionTypes, const QDateTime& start,
                                               const QDateTime& end, bool acceptAbandoned = false) const;
    QFuture<MeasuredBlock> measureDrillBlock(const WorkoutBlock& block, const QDateTime& start,
                                             const QDateTime& end) const;
    QFuture<MeasuredBlock> measureCaptureBlock(const QDateTime& start, const QDateTime& end) const;
    QFuture<MeasuredBlock> measureCaptureBlockFor(const WorkoutBlock& block, const QDateTime& start,
                                                  const QDateTime& end) const;
    QFuture<bool> hasActivityFrom(const QString& source, const QDateTime& start, const QDateTime& end) const;
    // Marks the block's curriculum step completed and grants its milestone; false without a step.
    QFuture<bool> completeCurriculumStep(const WorkoutBlock& block, const QDateTime& finish) const;

    std::shared_ptr<ErrorLibrary> library_;
    QString workspaceId_;
    QString languageCode_;
    ExerciseBankChecks checks_;
    QString accountKey_ = QStringLiteral("guest");
};

// How far a saved take's scores can be trusted, from its duration, score and scored words.
MeasurementConfidence captureConfidence(const Capture& capture);

}  // namespace tarvello::app
