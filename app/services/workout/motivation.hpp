#pragma once
// Four small deciders that give the learner a word at the right moment: the message after a
// finished workout, the mascot's comment on a run of results, the state of the day for the
// dashboard's companion, and the dashboard's standing practice routes. Pure; the clock is passed.

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "engine/dao/motivation_dao.hpp"
#include "engine/takes/take_records.hpp"
#include "services/mascot/mascot_mood.hpp"

namespace tarvello::app {

class AppLocalizations;

enum class MotivationTrigger {
    firstWorkoutCompleted,
    workoutCompleted,
    dailyGoalReached,
    caughtUp,
    returnAfterAbsence,
    streakMilestone,
    pathStepCompleted,
    skillForming,
    skillReliable,
    skillStable,
    refreshRecovered,
    lowSignal,
    voiceRestCompleted
};
enum class MotivationSurface { postSession, home };
enum class MotivationTone { factual, celebration, supportive };
enum class MotivationPrivacy { privateOnly, shareSafe };  // "private" is a keyword
enum class MotivationAction { done, oneMore, viewPath, checkMic, continueUnscored, startReset };

struct MotivationIntent {
    const char* id;
    MotivationTrigger trigger;
    MotivationSurface surface;
    int priority;  // lower wins
    MotivationTone tone;
    MotivationPrivacy privacy;
    MotivationAction primary;
    std::optional<MotivationAction> secondary;
    std::chrono::seconds cooldown;  // 0: none
    std::optional<int> maxImpressions;
};

// The fixed intent catalogue, in catalogue order.
const QList<MotivationIntent>& motivationIntents();
const MotivationIntent* motivationIntentById(const QString& id);

struct MotivationFacts {
    QSet<MotivationTrigger> triggers;
    int minutesToday = 0;
    int planMinutes = 0;
    int streakDays = 0;
    std::optional<QString> unitId;
    QStringList improvedUnits;
    QStringList recoveredUnits;
    int lowSignalBlocks = 0;
};

struct MotivationMessage {
    const MotivationIntent* intent = nullptr;
    QVariantMap facts;  // "minutes", "plan_minutes", "days", "unit_id", "blocks"
};

// The post-session message, or none; impression statistics are keyed by intent id.
std::optional<MotivationMessage> selectMotivationMessage(
    const MotivationFacts& facts, const QDateTime& now,
    const std::map<std::string, MotivationImpressionStats>& impressions);
// The message's text from the catalogue; `unitTitle` names a unit id for the learner.
QString motivationMessageText(const AppLocalizations& texts, const MotivationMessage& message,
                              const QString& unitTitle = {});
QString motivationActionLabel(const AppLocalizations& texts, MotivationAction action);

bool isStreakMilestone(int days);

enum class PracticeInterjectionKind { comeback, streak3, halfway, lastMiss };
struct PracticeInterjection {
    PracticeInterjectionKind kind;
    MascotMood mood;
    int variant;  // which of two wordings
    bool operator==(const PracticeInterjection&) const = default;
};
// After each result of a practice session: `results` holds whether each item so far passed.
std::optional<PracticeInterjection> pickInterjection(bool suppressed, const QList<bool>& results,
                                                     int totalItems);
QString practiceInterjectionText(const AppLocalizations& texts, const PracticeInterjection& interjection);

enum class CompanionState {
    freshStart,
    lateNudge,
    windDown,
    inProgress,
    goalReached,
    overachieved,
    streakMilestone,
    welcomeBack
};
enum class CompanionAction { none, start, continueSession, oneMore };
struct CompanionFacts {
    int minutesToday = 0;
    int sessionsToday = 0;
    int dailyGoalMinutes = 15;
    int streakDays = 0;
    std::optional<int> daysSinceLastPractice;  // since the last earlier practice day
    int localHour = 0;                         // 0 to 23
    int dayOfYear = 0;                         // 0 for 1 January
    std::optional<int> challengeDaysLeft;      // of the active challenge, when one runs
    bool reachedGoal() const;                  // a goal below 1 counts as 1
};
struct CompanionCue {
    CompanionState state;
    int variant;
    CompanionAction action;
    bool operator==(const CompanionCue&) const = default;
};
CompanionCue resolveCompanionCue(const CompanionFacts& facts);

enum class TodayLoopStepKind { reviewLastTake, freeSpeech, readPassage, wordPractice, pitch };
struct TodayLoopStep {
    TodayLoopStepKind kind;
    QString eyebrow, title, body;  // fixed English
    std::optional<std::int64_t> score;
    bool operator==(const TodayLoopStep&) const = default;
};
std::vector<TodayLoopStep> resolveTodayLoop(const std::optional<Capture>& lastCapture);

}  // namespace tarvello::app
