// tarvello-reminders --fire --store <file> [--unit <name>]: run by the systemd user timer the
// host arms. Posts the reminders of the host's store that are due (a one-off more than 10
// minutes late is dropped as missed) through the session bus's notification service, then
// re-arms the timer for the next one, or removes it when none is left. The store's lock keeps
// it from posting what the host posts, and the other way round.
#include "host/system/notification_post.hpp"
#include "host/system/notification_reminders.hpp"
#include "host/system/reminder_timer.hpp"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDateTime>
#include <QRegularExpression>

#include <cstdio>

using namespace tarvello::host;

namespace {

void helperSays(const QString& line) {
    std::fprintf(stderr, "[tarvello-reminders] %s\n", line.toLocal8Bit().constData());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const qsizetype storeAt = args.indexOf(QStringLiteral("--store"));
    if (!args.contains(QStringLiteral("--fire")) || storeAt < 0 || storeAt + 1 >= args.size()) {
        helperSays(
            QStringLiteral("usage: tarvello-reminders --fire --store <reminder file> [--unit <timer name>]"));
        return 1;
    }
    const ReminderStore store(args.at(storeAt + 1));
    QString error;
    const DueReminders due = takeDueReminders(store, QDateTime::currentDateTime(), &error);
    if (!error.isEmpty()) {
        helperSays(error);
        return 4;
    }
    for (const QString& id : due.missed) helperSays("missed " + id + ": more than 10 minutes late");
    int failures = 0;
    QDBusConnection bus = QDBusConnection::sessionBus();
    for (const Reminder& r : due.post) {
        const QDBusMessage reply =
            bus.isConnected() ? bus.call(notifyCall(r.title, r.body, r.attachmentPng), QDBus::Block, 10000)
                              : QDBusMessage();
        if (reply.type() != QDBusMessage::ReplyMessage) {
            ++failures;
            helperSays("could not post " + r.id + ": " +
                       (bus.isConnected() ? reply.errorMessage() : bus.lastError().message()));
        }
    }
    ReminderTimerOptions options = ReminderTimerOptions::forThisUser(store.path());
    options.helperPath = QCoreApplication::applicationFilePath();
    // The timer that started this run is the one to re-arm; a name that is no plain unit name
    // (a path) is not followed.
    static const QRegularExpression plainUnit(QStringLiteral("^[A-Za-z0-9_.@-]+$"));
    if (const qsizetype unitAt = args.indexOf(QStringLiteral("--unit"));
        unitAt >= 0 && unitAt + 1 < args.size() && plainUnit.match(args.at(unitAt + 1)).hasMatch())
        options.unitName = args.at(unitAt + 1);
    SystemdReminderTimer timer(options);
    if (timer.available() && !timer.apply(earliestDue(due.left), &error)) {
        helperSays(error);
        ++failures;
    }
    return failures == 0 ? 0 : 4;
}
