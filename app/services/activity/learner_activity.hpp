#pragma once
// One finished activity as a practice screen or the capture screen reports it, and the
// observers the activity hub hands it to.

#include <QDateTime>
#include <QFuture>
#include <QString>
#include <QStringList>

#include <optional>

#include <nlohmann/json.hpp>

#include "services/exercises/exercise_kind.hpp"

namespace tarvello::app {

struct LearnerActivity {
    QString activityKind;  // "capture" for a take, "exercise" for an exercise session
    QString source;        // "capture", or the session's kind ("read_passage")
    QDateTime at;
    int seconds = 0;
    int spokenMs = 0;
    int items = 0;
    int itemsPassed = 0;
    int itemsScored = 0;
    std::optional<int> averageScore;
    ExerciseTier tier = ExerciseTier::passage;
    QStringList targets;  // phonemes
    std::optional<QString> workspaceId;
    std::optional<QString> l2Code;
    bool completed = true;
    int savedTakes = 0;  // the session's takes stored as captures, which count them themselves

    bool operator==(const LearnerActivity&) const = default;

    // The payload of the "practice_activity" usage event it is recorded as; optional keys
    // only when they have a value.
    nlohmann::ordered_json toUsagePayload() const;
};

// The name of a tier as payloads carry it ("passage"), and back; none for another text.
const char* exerciseTierName(ExerciseTier tier);
std::optional<ExerciseTier> exerciseTierFromName(const std::string& name);

// Receives every reported activity; its work runs on without the reporter waiting.
class ActivityObserver {
  public:
    virtual ~ActivityObserver() = default;
    virtual QString id() const = 0;
    virtual QFuture<void> onActivity(const LearnerActivity& activity) = 0;
};

}  // namespace tarvello::app
