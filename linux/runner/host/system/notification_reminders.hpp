#pragma once
// The reminders the host keeps: daily at an hour and minute, or once at a local
// date and time. They are kept in a small JSON file so they survive a restart, and
// whoever fires them (the running host, or the reminder helper a systemd user timer
// starts while the host is closed) takes the due ones out under the file's lock, so
// no reminder is posted twice. A one-off reminder more than 10 minutes late is
// dropped as missed.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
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
    QDateTime nextDue;         // daily only: when it fires next; invalid until first planned
    bool operator==(const Reminder&) const = default;
};

// The next time the reminder fires strictly after `after`, in local time;
// absent for a one-off reminder whose time is not after it.
std::optional<QDateTime> nextFireTime(const Reminder& reminder, const QDateTime& after);

// When the reminder is due: a one-off's date and time, a daily one's planned next time.
std::optional<QDateTime> dueTime(const Reminder& reminder);
// The earliest due time of the list, if any.
std::optional<QDateTime> earliestDue(const std::vector<Reminder>& reminders);

// Posted up to this long after its time; later a one-off reminder counts as missed.
inline constexpr qint64 kReminderLateLimitSecs = 10 * 60;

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

// The store's lock: an advisory lock on "<store>.lock", held while one process reads, changes
// and writes the file, so the host and the helper never fire or save over each other.
class ReminderStoreLock {
  public:
    explicit ReminderStoreLock(const ReminderStore& store);
    ~ReminderStoreLock();
    ReminderStoreLock(const ReminderStoreLock&) = delete;
    ReminderStoreLock& operator=(const ReminderStoreLock&) = delete;
    bool locked() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// What one firing takes out of the store.
struct DueReminders {
    std::vector<Reminder> post;  // to post now
    QStringList missed;          // ids of one-off reminders dropped as too late
    std::vector<Reminder> left;  // what stays in the store
};

// Under the store's lock: the reminders due at `now` are taken out (one-off) or moved to their
// next time (daily), and the file is rewritten when anything changed. `error` is set when the
// lock or the write failed; nothing is handed out to post then, so nothing goes out twice.
DueReminders takeDueReminders(const ReminderStore& store, const QDateTime& now, QString* error = nullptr);

}  // namespace tarvello::host
