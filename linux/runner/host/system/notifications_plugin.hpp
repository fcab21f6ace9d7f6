#pragma once
// "com.orvandel.quindle.notifications": immediate notifications and practice
// reminders through the freedesktop notification service on the session bus.
// The desktop keeps no pending requests, so the host keeps the daily and one-off
// reminders in a JSON file. One owner fires them: with a systemd user session a
// user timer for the earliest one, whose helper posts it even while the host is
// closed; without one, the running host's own timer. Cancelling removes scheduled
// reminders (and re-arms or removes the timer), never notifications already shown.
#include "channels/method_channel.hpp"
#include "channels/plugin_registrar.hpp"
#include "host/system/notification_post.hpp"
#include "host/system/notification_reminders.hpp"
#include "host/system/reminder_timer.hpp"

#include <QHash>
#include <QObject>
#include <QTimer>
#include <functional>

namespace tarvello::host {

class TarvelloNotificationsPlugin final : public channels::Plugin {
  public:
    static constexpr const char* kChannel = "com.orvandel.quindle.notifications";
    static constexpr qsizetype kMaxAttachmentBytes = kMaxNotificationPictureBytes;
    static constexpr int kMaxImageSide = kMaxNotificationPictureSide;
    static constexpr int kTimerSyncDelayMs = 250;  // a re-plan's many calls write the timer once

    static void registerWith(channels::PluginRegistrar& registrar);
    // "$XDG_DATA_HOME/tarvello/notification-reminders.json"
    static QString defaultStorePath();

    // Without `timer` options (or a systemctl in them) the running host fires the reminders.
    explicit TarvelloNotificationsPlugin(const QString& storePath, ReminderTimerOptions timer = {});
    ~TarvelloNotificationsPlugin() override;

    void handle(const channels::MethodCall& call, const channels::MethodResult& result);
    std::vector<Reminder> scheduledReminders() const;
    // Whether the systemd user timer fires the reminders (else this host does).
    bool timerOwnsReminders();
    // Writes the timer now when a change is waiting for it.
    void syncTimerNow();

  private:
    struct Authorisation {
        bool granted = false;
        std::optional<QString> error;
    };

    Authorisation authorise() const;
    void add(const Reminder& content, bool schedule, const channels::MethodResult& result);
    void notify(const Reminder& content, std::function<void(std::optional<QString> error)> done);
    void removeWhere(const std::function<bool(const QString& id)>& match);
    void tick();
    void arm();

    ReminderStore store_;
    SystemdReminderTimer systemd_;
    bool systemdFailed_ = false;  // after a failed arming the host fires for the rest of its run
    bool syncPending_ = false;
    QHash<QString, uint> shown_;  // request id -> the server's id, so a repeat replaces it
    QObject context_;
    QTimer timer_;
    QTimer syncTimer_;
};

}  // namespace tarvello::host
