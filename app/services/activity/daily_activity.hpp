#pragma once
// A day of practice summed up as three rings: voice (how long the learner spoke), range (how
// many tiers of practice) and aim (how many of the learner's problem sounds were practised).
// Folded from the day's practice events: the local usage events and the copies other devices
// projected into synchronised preferences.

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <vector>

#include "services/exercises/exercise_kind.hpp"

namespace tarvello::app {

class ErrorLibrary;

struct DailyActivityTargets {
    int voiceSeconds = 1500;
    int rangeTarget = 3;
    int aimTarget = 3;
    bool operator==(const DailyActivityTargets&) const = default;
};

enum class ActivityRingId { voice, range, aim };

struct ActivityRing {
    int value = 0;
    int goal = 0;
    ActivityRingId id = ActivityRingId::voice;
    bool operator==(const ActivityRing&) const = default;
    // 0 for a goal below 1, else value / goal within 0..1.
    double progress() const;
};

struct DailyActivity {
    qint64 spokenMs = 0;
    QSet<ExerciseTier> tiersPractised;
    QSet<QString> targetsPractised;  // phonemes among the focus sounds
    QSet<QString> focusSounds;       // the learner's top error sounds when the day was read
    DailyActivityTargets targets;
    bool operator==(const DailyActivity&) const = default;

    // 0 ms, nothing practised, the default targets (1500 s, 3, 3).
    static DailyActivity empty() { return {}; }

    ActivityRing voice() const;  // whole seconds spoken
    ActivityRing range() const;  // goal 3
    ActivityRing aim() const;    // goal soundsTarget()
    // 1 without focus sounds, else their number capped at 3.
    int soundsTarget() const;
    QList<ActivityRing> rings() const;  // voice, range, aim
    bool allRingsClosed() const;
    double overallProgress() const;  // the mean of the rings' progress
    int overallPercent() const;
};

// The day's payloads (in order) folded with the focus sounds and the targets. A payload whose
// "completed" is false adds only its spoken time.
DailyActivity foldDailyActivity(const std::vector<nlohmann::json>& payloads, const QSet<QString>& focusSounds,
                                const DailyActivityTargets& targets);

// Reads today's activity (the system time zone's day) from a library handle of its own.
class DailyActivityReader {
  public:
    using Opener = std::function<QFuture<std::shared_ptr<ErrorLibrary>>()>;
    explicit DailyActivityReader(Opener open) : open_(std::move(open)) {}

    // Any failure gives the empty day with the default targets, not the ones asked for.
    QFuture<DailyActivity> read(const DailyActivityTargets& targets,
                                const QDateTime& now = QDateTime::currentDateTime()) const;

  private:
    Opener open_;
};

}  // namespace tarvello::app
