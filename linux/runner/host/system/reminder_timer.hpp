#pragma once
// Reminders that fire while the host is closed: a systemd user timer for the earliest due
// reminder whose service runs the reminder helper ("tarvello-reminders --fire"). The unit
// files live in "$XDG_CONFIG_HOME/systemd/user"; `systemctl --user` is run with an argument
// list, never through a shell. Without a systemd user instance (or without the helper) the
// running host fires the reminders itself.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarvello::host {

struct ReminderTimerOptions {
    QString systemctl;  // the program; empty: no systemd timer, the running host fires
    QString unitDir;    // where the unit files go
    QString unitName = QStringLiteral("tarvello-reminders");
    QString helperPath;  // the reminder helper the service runs
    QString storePath;   // the reminder store it reads
    QString busAddress;  // the session bus the helper posts on; empty: the user manager's own

    // "systemctl", "$XDG_CONFIG_HOME/systemd/user", the helper beside this program (or named by
    // TARVELLO_REMINDER_HELPER) and this session's bus; no systemctl when there is no helper.
    static ReminderTimerOptions forThisUser(const QString& storePath);
};

class SystemdReminderTimer {
  public:
    explicit SystemdReminderTimer(ReminderTimerOptions options) : options_(std::move(options)) {}

    const ReminderTimerOptions& options() const { return options_; }
    // Whether a systemd user instance answers; asked once.
    bool available();
    // Arms the timer for `due` (writes both units, reloads, enables and restarts the timer) or,
    // without one, stops and disables the timer and removes the units. False with `error` when
    // a unit cannot be written or systemctl fails.
    bool apply(const std::optional<QDateTime>& due, QString* error);

    QString timerPath() const;
    QString servicePath() const;
    // The unit texts; none for a service whose paths can not be written into a unit safely.
    QString timerUnitText(const QDateTime& due) const;
    std::optional<QString> serviceUnitText() const;

  private:
    bool run(const QStringList& args, QString* output, QString* error) const;

    ReminderTimerOptions options_;
    std::optional<bool> available_;
};

// One word of a unit's command line or assignment, double-quoted with systemd's escapes ("%%",
// "$$" where `dollars`); none for text with control characters, which no unit line can hold.
std::optional<QString> systemdQuoted(const QString& word, bool dollars);

}  // namespace tarvello::host
