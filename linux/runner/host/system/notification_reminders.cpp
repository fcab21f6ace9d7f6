#include "host/system/notification_reminders.hpp"

#include "host/system/host_log.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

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

namespace {

QJsonObject toJson(const Reminder& r) {
    QJsonObject o{{"id", r.id},       {"title", r.title}, {"body", r.body},
                  {"daily", r.daily}, {"hour", r.hour},   {"minute", r.minute}};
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
    return r;
}

}  // namespace

std::vector<Reminder> ReminderStore::load() const {
    QFile file(path_);
    if (!file.exists()) return {};
    std::vector<Reminder> out;
    QJsonParseError parseError{};
    const QJsonDocument doc = file.open(QIODevice::ReadOnly)
                                  ? QJsonDocument::fromJson(file.readAll(), &parseError)
                                  : QJsonDocument();
    file.close();
    if (!doc.isObject() || !doc.object().value("reminders").isArray()) {
        // Kept for a look, not read again.
        const QString aside = path_ + ".bad";
        QFile::remove(aside);
        QFile::rename(path_, aside);
        hostLog("Notification reminders unreadable, moved to " + aside);
        return {};
    }
    for (const QJsonValue& v : doc.object().value("reminders").toArray())
        if (auto r = fromJson(v)) out.push_back(*r);
    return out;
}

bool ReminderStore::save(const std::vector<Reminder>& reminders, QString* error) const {
    QJsonArray list;
    for (const Reminder& r : reminders) list.append(toJson(r));
    QDir().mkpath(QFileInfo(path_).absolutePath());
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(QJsonObject{{"reminders", list}}).toJson(QJsonDocument::Compact)) < 0 ||
        !file.commit()) {
        if (error) *error = "Could not save the reminder: " + file.errorString();
        return false;
    }
    return true;
}

}  // namespace tarvello::host
