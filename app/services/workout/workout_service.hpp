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

  private:
    std::shared_ptr<ErrorLibrary> library_;
    QString workspaceId_;
    QString languageCode_;
    ExerciseBankChecks checks_;
};

// How far a saved take's scores can be trusted, from its duration, score and scored words.
MeasurementConfidence captureConfidence(const Capture& capture);
// The scored words of a stored transcript: the heard words of a read text, else its words; 0 for
// text that is blank or no JSON object.
int scoredWordCountFromTranscript(const std::string& transcriptJson);

}  // namespace tarvello::app
