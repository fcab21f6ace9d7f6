#pragma once
// The reminders the host keeps and fires while it runs: daily at an hour and
// minute, or once at a local date and time. They are kept in a small JSON file
// so they survive a restart; a one-off reminder whose time passed while the host
// was not running is dropped, as a missed one.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace tarvello::host {

struct Reminder {
    QString id;
    QString title;
    QString body;
    bool daily = false;
    int year = 0, month = 0, day = 0;  // one-off only
    int hour = 0, minute = 0, second = 0;
    QByteArray attachmentPng;  // one-off only; empty for none
    bool operator==(const Reminder&) const = default;
};

// The next time the reminder fires strictly after `after`, in local time;
// absent for a one-off reminder whose time is not after it.
std::optional<QDateTime> nextFireTime(const Reminder& reminder, const QDateTime& after);

// The file: {"reminders": [...]} written whole through a temporary file.
class ReminderStore {
  public:
    // Larger files are moved aside unread and larger lists are not saved: 16 attachments of the
    // largest size fit with room to spare.
    static constexpr qint64 kMaxFileBytes = 32 * 1024 * 1024;
    explicit ReminderStore(QString path) : path_(std::move(path)) {}
    const QString& path() const { return path_; }
    // An unreadable or oversized file is moved aside (".bad") and the store starts empty.
    // Temporaries an interrupted save left behind are removed first.
    std::vector<Reminder> load() const;
    // False with `error` set when the file cannot be written; the old file stays. The file is
    // the learner's alone (0600, in a 0700 folder).
    bool save(const std::vector<Reminder>& reminders, QString* error) const;

  private:
    QString path_;
};

}  // namespace tarvello::host
