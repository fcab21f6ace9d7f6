#pragma once
// How every exercise launcher ends: its screen inside a practice session host on a page of its
// own in the application shell, run once more as a new session whenever the learner chooses
// "Try again" on the debrief. Answers what happened as the launcher's outcome.

#include <QFuture>
#include <QStringList>
#include <QWidget>

#include <optional>

#include "screens/home/nav_items.hpp"
#include "screens/home/shell_env.hpp"
#include "screens/practice_session/practice_session_host.hpp"
#include "services/exercises/exercise_dispatch.hpp"

namespace tarvello::app {

class SettingsStore;

struct PracticeSessionOptions {
    NavItem navItem = NavItem::drills;  // shown as active while the session is open
    QStringList targetPhonemes{};
    bool offersRetry = true;  // the debrief offers "Try again", which runs a new round
};

// The host's daily target and close threshold from the settings as they are now (15 minutes
// and the balanced tolerance without a store).
int practiceDailyTargetMinutes(const SettingsStore* settings);
int practiceFeedbackThreshold(const SettingsStore* settings, const QString& targetLanguage);

// `unavailable` when `context` is gone or has no shell navigator; `completed` when the last
// round was completed, else `abandoned`. The books go through the navigator's environment
// (its library opener and account).
QFuture<ExerciseOutcome> runPracticeSession(QWidget* context, const QString& activitySource,
                                            PracticeSessionHost::Builder screenBuilder,
                                            const QStringList& itemLabels, int itemCount,
                                            const QString& sessionKind, SettingsStore* settings,
                                            const std::optional<ExerciseSpec>& spec, ExerciseTier tier,
                                            const LauncherWorkspace& workspace,
                                            PracticeSessionOptions options = {});

}  // namespace tarvello::app
