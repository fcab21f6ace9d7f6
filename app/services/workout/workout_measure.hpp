#pragma once
// What counts as work in a workout block: the effort of one attempt, the signals of a stored
// transcript, and the records a measured, completed or finished block answers with.

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "services/workout/motivation.hpp"
#include "services/workout/skill_stability.hpp"
#include "services/workout/workout_plan.hpp"

namespace tarvello::app {

struct AttemptEffort {
    std::int64_t durationMs = 0;
    int spokenWords = 0;
    std::optional<int> promptWords;
    std::optional<int> score;
};

// At least 2 s, a spoken word, at least 35 % of a prompt's words and no score below 20.
bool attemptCountsAsWork(const AttemptEffort& effort);
// Everything but "skipped", "abandoned" and "insufficient".
bool attemptStatusIsEvidence(const std::string& status);

// Signals of a stored transcript; 0 for text that is blank, no JSON object or broken. Scored
// words are the heard words of a read text, else its words; prompt words the reading units of
// the text to read; spoken words the longer of the two word lists.
int scoredWordCountFromTranscript(const std::string& transcriptJson);
int promptWordCountFromTranscript(const std::string& transcriptJson);
int spokenWordCountFromTranscript(const std::string& transcriptJson);

// The exercise session kinds an exercise kind's practice is stored under; empty for none.
QStringList workoutSessionTypesFor(const QString& exerciseKindId);
// The "source" of the library's practice events for the kinds that have one.
std::optional<QString> workoutActivitySourceFor(const QString& exerciseKindId);

// A block measured over a window of time.
struct MeasuredBlock {
    bool done = false;
    std::optional<MeasurementConfidence> confidence;
    std::optional<int> averageScore;
    bool operator==(const MeasuredBlock&) const = default;
};

struct WorkoutBlockOutcome {
    WorkoutBlock block;
    int seconds = 0;  // clamped to the block's estimated minutes × 120
    std::optional<MeasurementConfidence> confidence;
    std::optional<int> averageScore;
    bool pathStepCompleted = false;  // this completion newly completed a curriculum step
    QList<SkillChange> skillChanges;
};

struct WorkoutFinishResult {
    std::optional<MotivationMessage> message;
    std::optional<std::int64_t> impressionId;
};

// What finishing the plan knows of the day besides the outcomes.
struct WorkoutFinishDay {
    WorkoutSituation situation = WorkoutSituation::normal;
    int planMinutes = 0;
    int dailyMinutes = 15;
    bool firstWorkout = false;
    int minutesToday = 0;
    int streakDays = 0;
};
// The triggers and facts of the message after a finished plan: an outcome measured low or
// unavailable is a low-signal block, the last completed path step names the unit.
MotivationFacts motivationFactsForFinish(const QList<WorkoutBlockOutcome>& outcomes,
                                         const WorkoutFinishDay& day);

// The practice a block opened left no countable work; nothing was stored.
class WorkoutBlockNotCompleted : public std::runtime_error {
  public:
    WorkoutBlockNotCompleted() : std::runtime_error("WorkoutBlockNotCompleted") {}
};
// The stored plan does not match today's or is not complete; nothing was stored.
class WorkoutPlanNotCompleted : public std::runtime_error {
  public:
    WorkoutPlanNotCompleted() : std::runtime_error("WorkoutPlanNotCompleted") {}
};

}  // namespace tarvello::app
