#pragma once
// "com.orvandel.quindle.notifications": immediate notifications and practice
// reminders through the freedesktop notification service on the session bus.
// The desktop keeps no pending requests, so the host schedules the daily and
// one-off reminders itself (kept in a JSON file) and shows each when it is due.
// Cancelling removes scheduled reminders, never notifications already shown.
#include "channels/method_channel.hpp"
#include "channels/plugin_registrar.hpp"
#include "host/system/notification_reminders.hpp"

#include <QHash>
#include <QObject>
#include <QTimer>
#include <functional>

namespace tarvello::host {

class TarvelloNotificationsPlugin final : public channels::Plugin {
  public:
    static constexpr const char* kChannel = "com.orvandel.quindle.notifications";
    static constexpr qsizetype kMaxAttachmentBytes = 1024 * 1024;
    static constexpr int kMaxImageSide = 512;  // larger pictures are scaled down before they cross the bus

    static void registerWith(channels::PluginRegistrar& registrar);
    // "$XDG_DATA_HOME/tarvello/notification-reminders.json"
    static QString defaultStorePath();

    explicit TarvelloNotificationsPlugin(const QString& storePath);

    void handle(const channels::MethodCall& call, const channels::MethodResult& result);
    std::vector<Reminder> scheduledReminders() const;

  private:
    struct Scheduled {
        Reminder reminder;
        QDateTime due;
    };
    struct Authorisation {
        bool granted = false;
        std::optional<QString> error;
    };

    Authorisation authorise() const;
    void add(const Reminder& content, bool schedule, const channels::MethodResult& result);
    void notify(const Reminder& content, std::function<void(std::optional<QString> error)> done);
    void removeWhere(const std::function<bool(const QString& id)>& match);
    bool persist(QString* error);
    void tick();
    void arm();

    ReminderStore store_;
    std::vector<Scheduled> scheduled_;
    QHash<QString, uint> shown_;  // request id -> the server's id, so a repeat replaces it
    QObject context_;
    QTimer timer_;
};

}  // namespace tarvello::host
