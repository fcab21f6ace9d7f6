#pragma once
// The daily reminders: from the learner's records and the notification plan, the scheduler
// arms one-shot system notifications for the rest of today, the coming return days and a
// fallback two days ahead; it keeps foreground reminders as a second line when the system
// refuses, raises the in-app cue at the final reminder's hour, sends praise shortly after the
// day's first practice, and softens the final reminder after two ignored days in a row.
// UI thread only.

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "services/activity/learner_activity.hpp"
#include "services/notifications/native_notifications.hpp"
#include "services/notifications/notification_plan.hpp"
#include "util/core/notifier.hpp"
#include "util/core/subscription.hpp"

namespace tarvello::app {

class ActiveAccount;
class AppLocalizations;
class CaptureLog;
class Clock;
class ErrorLibrary;
class SettingsStore;

// The reminder card the home shell shows over the current screen while it is set.
struct InAppNotificationCue {
    const NotificationEntry* entry = nullptr;
    NotificationContext context;
    int hour = 0;
    bool operator==(const InAppNotificationCue&) const = default;
};

// The process-wide holder of the in-app cue.
Notifier<std::optional<InAppNotificationCue>>& appInAppNotificationCue();

// "Next nudge · 18:00".
QString inAppCueLabel(const AppLocalizations& texts, int hour);

// The facts of today the context is made of.
struct TodayReminderProgress {
    int sessionsToday = 0;
    int minutesToday = 0;
    int streakDays = 0;
    std::optional<int> challengeDaysLeft;
    std::optional<int> challengeStake;
    bool pathStageDue = false;
    int daysSinceLastPractice = 15;
    bool operator==(const TodayReminderProgress&) const = default;
};

struct DailyReminderDependencies {
    std::function<QFuture<std::shared_ptr<ErrorLibrary>>()> openLibrary;
    const ActiveAccount* account = nullptr;  // whose streak shields count
    Clock* clock = nullptr;                  // the system clock when none; also the timer factory
    // Whether the application is in front (the in-app cue shows only then).
    std::function<bool()> inForeground;
    CaptureLog* log = nullptr;  // the process's log when none
};

class DailyReminderScheduler : public QObject {
  public:
    static constexpr const char* kObserverId = "daily-reminder-scheduler";

    DailyReminderScheduler(SettingsStore& settings, NativeNotifications notifications,
                           DailyReminderDependencies dependencies);
    ~DailyReminderScheduler() override;

    void start();
    void dispose();
    void updateFirstName(const std::optional<QString>& name);
    QFuture<void> onActivity(const LearnerActivity& activity);
    // The re-plan: the settings, the midnight timer and the application's return to the
    // front call it.
    void reschedule();

    // Completes when every re-arm queued so far (by any scheduler) has ended.
    static QFuture<void> rearmQueueIdle();

    // For tests and the panel's preview.
    QFuture<NotificationContext> loadContext();
    QFuture<TodayReminderProgress> loadTodayProgress();
    std::optional<QDateTime> praiseAt() const { return praiseAt_; }
    bool disposed() const { return disposed_; }

  private:
    QDateTime now() const;
    QString today() const;
    QDateTime slotToday(const NotificationEntry& entry) const;
    std::shared_ptr<const AppLocalizations> catalogue() const;
    void log(const QString& event, const QString& error, const char* where) const;
    bool current(quint64 generation) const { return !disposed_ && generation_ == generation; }

    QFuture<void> rearmOsSchedule(quint64 generation);
    QFuture<void> rollNagFatigue(const NotificationContext& context);
    void scheduleNext(const NotificationEntry& entry);
    QFuture<void> fire(const NotificationEntry& entry);
    void scheduleForegroundLastCall();
    void raiseLastCallCue(quint64 generation);
    void addTimer(const QDateTime& at, std::function<void()> fire);
    bool praiseSpacingAllows() const;
    void restorePraise();
    QFuture<void> persistPraise(const QString& workspaceId);
    void workspaceChanged();
    QString workspaceId() const;

    SettingsStore& settings_;
    NativeNotifications notifications_;
    DailyReminderDependencies deps_;
    std::vector<Subscription> timers_;
    std::vector<Subscription> listeners_;
    QHash<QString, QString> firedToday_;
    bool started_ = false;
    bool disposed_ = false;
    quint64 generation_ = 0;
    std::optional<QString> firstName_;
    std::optional<QDateTime> praiseAt_;
    std::optional<QString> activityDay_, praiseDay_;
    std::optional<QDateTime> lastBannerAt_;
};

}  // namespace tarvello::app
