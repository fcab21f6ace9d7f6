#include "host/system/notification_reminders.hpp"

#include "host/system/host_log.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tarvello::host {

std::optional<QDateTime> nextFireTime(const Reminder& r, const QDateTime& after) {
    if (!r.daily) {
        const QDateTime at(QDate(r.year, r.month, r.day), QTime(r.hour, r.minute, r.second));
        if (!at.isValid() || at <= after) return std::nullopt;
        return at;
    }
    const QTime time(r.hour, r.minute);
    if (!time.isValid()) return std::nullopt;
    QDateTime at(after.date(), time);
    if (at <= after) at = QDateTime(after.date().addDays(1), time);
    return at;
}

std::optional<QDateTime> dueTime(const Reminder& r) {
    if (r.daily) return r.nextDue.isValid() ? std::optional<QDateTime>(r.nextDue) : std::nullopt;
    const QDateTime at(QDate(r.year, r.month, r.day), QTime(r.hour, r.minute, r.second));
    return at.isValid() ? std::optional<QDateTime>(at) : std::nullopt;
}

std::optional<QDateTime> earliestDue(const std::vector<Reminder>& reminders) {
    std::optional<QDateTime> first;
    for (const Reminder& r : reminders)
        if (const auto due = dueTime(r); due && (!first || *due < *first)) first = due;
    return first;
}

namespace {

QJsonObject toJson(const Reminder& r) {
    QJsonObject o{{"id", r.id},       {"title", r.title}, {"body", r.body},
                  {"daily", r.daily}, {"hour", r.hour},   {"minute", r.minute}};
    if (r.daily && r.nextDue.isValid()) o.insert("nextDue", r.nextDue.toMSecsSinceEpoch());
    if (!r.daily) {
        o.insert("year", r.year);
        o.insert("month", r.month);
        o.insert("day", r.day);
        o.insert("second", r.second);
        if (!r.attachmentPng.isEmpty())
            o.insert("attachmentPng", QString::fromLatin1(r.attachmentPng.toBase64()));
    }
    return o;
}

std::optional<Reminder> fromJson(const QJsonValue& v) {
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    if (!o.value("id").isString() || !o.value("title").isString() || !o.value("body").isString())
        return std::nullopt;
    Reminder r;
    r.id = o.value("id").toString();
    r.title = o.value("title").toString();
    r.body = o.value("body").toString();
    r.daily = o.value("daily").toBool();
    r.hour = o.value("hour").toInt();
    r.minute = o.value("minute").toInt();
    r.year = o.value("year").toInt();
    r.month = o.value("month").toInt();
    r.day = o.value("day").toInt();
    r.second = o.value("second").toInt();
    r.attachmentPng = QByteArray::fromBase64(o.value("attachmentPng").toString().toLatin1());
    if (r.daily && o.value("nextDue").isDouble())
        r.nextDue = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(o.value("nextDue").toDouble()));
    return r;
}

// The folder and its missing parents, each new one 0700; the folder itself narrowed to 0700
// when it is this user's own.
bool createPrivateFolder(const QString& folder) {
    QString current;
    for (const QString& part : QDir::cleanPath(folder).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        current += QLatin1Char('/') + part;
        if (::mkdir(QFile::encodeName(current).constData(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat info {};
    const QByteArray name = QFile::encodeName(folder);
    if (::lstat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & 07777) != 0700)
        ::chmod(name.constData(), 0700);
    return QFileInfo(folder).isDir();
}

// A save killed between writing its temporary file and renaming it leaves "<name>.XXXXXX"
// behind; one old enough cannot belong to a save still running.
void sweepOrphanedTemporaries(const QString& path) {
    const QFileInfo target(path);
    const QRegularExpression temporary(QLatin1Char('^') + QRegularExpression::escape(target.fileName()) +
                                       QStringLiteral("\\.[A-Za-z0-9]{6}$"));
    const QDateTime old = QDateTime::currentDateTime().addSecs(-10 * 60);
    for (const QFileInfo& entry : QDir(target.absolutePath()).entryInfoList(QDir::Files | QDir::Hidden)) {
        if (!temporary.match(entry.fileName()).hasMatch() || entry.isSymLink() ||
            entry.ownerId() != ::geteuid() || entry.lastModified() > old)
            continue;
        if (QFile::remove(entry.absoluteFilePath()))
            hostLog("Notification reminders: removed the orphaned temporary file " +
                    entry.absoluteFilePath());
    }
}

void moveAside(const QString& path, const QString& why) {
    // Kept for a look, not read again.
    const QString aside = path + ".bad";
    QFile::remove(aside);
    QFile::rename(path, aside);
    hostLog("Notification reminders " + why + ", moved to " + aside);
}

}  // namespace

std::vector<Reminder> ReminderStore::load() const {
    sweepOrphanedTemporaries(path_);
    QFile file(path_);
    if (!file.exists()) return {};
    if (file.size() > kMaxFileBytes) {
        // Never read whole: no list of reminders the host writes comes near this size.
        moveAside(path_, QStringLiteral("too large (%1 bytes)").arg(file.size()));
        return {};
    }
    std::vector<Reminder> out;
    QJsonParseError parseError{};
    const QJsonDocument doc = file.open(QIODevice::ReadOnly)
                                  ? QJsonDocument::fromJson(file.read(kMaxFileBytes + 1), &parseError)
                                  : QJsonDocument();
    file.close();
    if (!doc.isObject() || !doc.object().value("reminders").isArray()) {
        moveAside(path_, QStringLiteral("unreadable"));
        return {};
    }
    for (const QJsonValue& v : doc.object().value("reminders").toArray())
        if (auto r = fromJson(v)) out.push_back(*r);
    return out;
}

bool ReminderStore::save(const std::vector<Reminder>& reminders, QString* error) const {
    QJsonArray list;
    for (const Reminder& r : reminders) list.append(toJson(r));
    const QByteArray bytes = QJsonDocument(QJsonObject{{"reminders", list}}).toJson(QJsonDocument::Compact);
    if (bytes.size() > kMaxFileBytes) {
        // A file the next start would refuse to read is never written; the old one stays.
        if (error) *error = QStringLiteral("Could not save the reminder: too many reminders");
        return false;
    }
    createPrivateFolder(QFileInfo(path_).absolutePath());
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || file.write(bytes) < 0 ||
        !file.commit()) {
        if (error) *error = "Could not save the reminder: " + file.errorString();
        return false;
    }
    return true;
}

ReminderStoreLock::ReminderStoreLock(const ReminderStore& store) {
    const QString folder = QFileInfo(store.path()).absolutePath();
    createPrivateFolder(folder);
    const QByteArray name = QFile::encodeName(store.path() + QStringLiteral(".lock"));
    fd_ = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) return;
    int rc;
    do {
        rc = ::flock(fd_, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

ReminderStoreLock::~ReminderStoreLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

DueReminders takeDueReminders(const ReminderStore& store, const QDateTime& now, QString* error) {
    DueReminders out;
    const ReminderStoreLock lock(store);
    if (!lock.locked()) {
        if (error)
            *error =
                QStringLiteral("Could not lock the reminders: ") + QString::fromLocal8Bit(strerror(errno));
        return out;
    }
    bool changed = false;
    for (Reminder r : store.load()) {
        if (r.daily && !r.nextDue.isValid()) {
            if (const auto next = nextFireTime(r, now)) r.nextDue = *next;
            changed = true;
        }
        const auto due = dueTime(r);
        if (!due || *due > now) {
            if (due) out.left.push_back(r);
            changed = changed || !due;
            continue;
        }
        changed = true;
        const bool late = due->secsTo(now) > kReminderLateLimitSecs;
        if (r.daily) {
            // A daily reminder long past its time (the machine slept) goes out at its next time.
            if (!late) out.post.push_back(r);
            if (const auto next = nextFireTime(r, now)) {
                r.nextDue = *next;
                out.left.push_back(r);
            }
        } else if (late) {
            out.missed << r.id;
        } else {
            out.post.push_back(r);
        }
    }
    if (changed) {
        QString message;
        if (!store.save(out.left, &message)) {
            // Posting what could not be taken out would post it again next time.
            if (error) *error = message;
            out.post.clear();
        }
    }
    return out;
}

}  // namespace tarvello::host
