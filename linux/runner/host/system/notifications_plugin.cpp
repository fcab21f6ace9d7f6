/*
 * Answers the notification channel's calls and keeps scheduled reminders in a JSON store. handle()
 * turns a call's arguments into a Reminder; add() then posts it over D-Bus through notify(), or
 * saves it under the store lock and calls arm(). arm() plans from what the store holds: it either
 * schedules a delayed write of the systemd timer or starts the host's own timer_, whose tick()
 * posts what is due and arms again. Changes to the list go through the store first and arm()
 * second, because arming reads the store again instead of being given the new list.
 */
#include "host/system/notifications_plugin.hpp"

#include "host/engine/call_arguments.hpp"
#include "host/system/host_log.hpp"
#include "host/system/notification_post.hpp"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QImage>
#include <QStandardPaths>

namespace tarvello::host {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
constexpr int kBusTimeoutMs = 10000;

void badArguments(const channels::MethodResult& result, const char* message) {
    result.error(QStringLiteral("BAD_ARGUMENTS"), QString::fromLatin1(message));
}

}  // namespace

void TarvelloNotificationsPlugin::registerWith(channels::PluginRegistrar& registrar) {
    // The same path goes to the store and to the timer options, so the helper started by systemd
    // reads the file that this host writes.
    const QString store = defaultStorePath();
    auto& plugin = registrar.addPlugin(
        std::make_unique<TarvelloNotificationsPlugin>(store, ReminderTimerOptions::forThisUser(store)));
    // The handler keeps a bare pointer to the plug-in that the registrar now owns, so the plug-in
    // has to live as long as calls can arrive.
    channels::MethodChannel(registrar.messenger(), kChannel)
        .setMethodCallHandler(
            [p = &plugin](const channels::MethodCall& call, const channels::MethodResult& result) {
                p->handle(call, result);
            });
}

QString TarvelloNotificationsPlugin::defaultStorePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/tarvello/notification-reminders.json");
}

TarvelloNotificationsPlugin::TarvelloNotificationsPlugin(const QString& storePath, ReminderTimerOptions timer)
    : store_(storePath), systemd_(std::move(timer)) {
    // Single shot, since arm() works out a new wait after each tick. Precise, since Qt's coarse
    // timers may be off by 5 percent, which is 3 seconds on a wait of a minute.
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, &context_, [this] { tick(); });
    syncTimer_.setSingleShot(true);
    syncTimer_.setInterval(kTimerSyncDelayMs);
    QObject::connect(&syncTimer_, &QTimer::timeout, &context_, [this] { syncTimerNow(); });
    // What fell due while nothing ran: posted when less than 10 minutes late, else dropped.
    QTimer::singleShot(0, &context_, [this] { tick(); });
}

TarvelloNotificationsPlugin::~TarvelloNotificationsPlugin() {
    // The host is going: a change the timer has not heard of yet is written now, so the
    // reminders still fire after it.
    syncTimerNow();
}

std::vector<Reminder> TarvelloNotificationsPlugin::scheduledReminders() const {
    const ReminderStoreLock lock(store_);
    return store_.load();
}

// The failure flag is tested first, so one failed arming hands the reminders to the host even
// though available() still remembers a yes. The first call may wait for systemctl to answer.
bool TarvelloNotificationsPlugin::timerOwnsReminders() {
    return !systemdFailed_ && systemd_.available();
}

// Dispatches on the method name. Scheduling and cancelling are answered before this returns;
// "show" is normally answered later, when the notification service replies.
void TarvelloNotificationsPlugin::handle(const channels::MethodCall& call,
                                         const channels::MethodResult& result) {
    const QString& m = call.method;
    const CallArguments args(call.arguments);
    Reminder r;
    // Fills the shared r only when all three texts are present, so the branches below can treat a
    // false return as a refused call.
    const auto common = [&] {
        const auto id = args.text("id"), title = args.text("title"), body = args.text("body");
        if (!id || !title || !body) return false;
        r.id = *id;
        r.title = *title;
        r.body = *body;
        return true;
    };
    // The picture is optional: a missing key gives an invalid QVariant, and that or a value of
    // another type becomes an empty array instead of an error.
    const auto png = [&] {
        const QVariant v = args.map().value("attachmentPng");
        return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
    };

    if (m == QLatin1String("requestPermission")) {
        const Authorisation auth = authorise();
        if (auth.error) return result.error(QStringLiteral("AUTH_FAILED"), *auth.error);
        return result.success(auth.granted);
    }
    if (m == QLatin1String("permissionStatus")) {
        // No bus to ask: nothing is decided yet, which is not a refusal.
        const Authorisation auth = authorise();
        if (auth.error) return result.success(QStringLiteral("notDetermined"));
        return result.success(auth.granted ? QStringLiteral("authorized") : QStringLiteral("denied"));
    }
    if (m == QLatin1String("show")) {
        if (!common()) return badArguments(result, "show requires id, title, and body");
        r.attachmentPng = png();
        return add(r, false, result);
    }
    if (m == QLatin1String("scheduleDaily")) {
        const auto hour = args.integer("hour"), minute = args.integer("minute");
        // An hour or minute no clock shows could never fire.
        if (!common() || !hour || !minute || !QTime(int(*hour), int(*minute)).isValid())
            return badArguments(result, "scheduleDaily requires id, title, body, hour, minute");
        r.daily = true;
        r.hour = int(*hour);
        r.minute = int(*minute);
        return add(r, true, result);
    }
    if (m == QLatin1String("scheduleOnce")) {
        const auto year = args.integer("year"), month = args.integer("month"), day = args.integer("day");
        const auto hour = args.integer("hour"), minute = args.integer("minute");
        // Only the seconds may be left out; they then count as 0.
        const qint64 second = args.integer("second").value_or(0);
        const bool complete = common() && year && month && day && hour && minute;
        // `complete` has to be tested first, as the optionals are dereferenced right after it.
        // QDate knows month lengths and leap years, so 30 February is refused here and never
        // reaches the store.
        if (!complete || !QDate(int(*year), int(*month), int(*day)).isValid() ||
            !QTime(int(*hour), int(*minute), int(second)).isValid())
            return badArguments(result, "scheduleOnce requires id, title, body, and date components");
        r.year = int(*year);
        r.month = int(*month);
        r.day = int(*day);
        r.hour = int(*hour);
        r.minute = int(*minute);
        r.second = int(second);
        r.attachmentPng = png();
        // A picture over the limit is dropped but the reminder is kept, so it still fires with its
        // text alone. One of exactly the limit stays.
        if (r.attachmentPng.size() > kMaxAttachmentBytes) r.attachmentPng.clear();
        return add(r, true, result);
    }
    if (m == QLatin1String("cancel")) {
        const auto id = args.text("id");
        if (!id) return badArguments(result, "cancel requires id");
        // An id that matches nothing is no error: the call still answers true, so cancelling twice
        // does no harm.
        removeWhere([&](const QString& other) { return other == *id; });
        return result.success(true);
    }
    if (m == QLatin1String("cancelPrefix")) {
        const auto prefix = args.text("prefix");
        if (!prefix) return badArguments(result, "cancelPrefix requires prefix");
        // With the prefix "daily-" this removes "daily-1" and "daily-2" but keeps "once-1"; upper
        // and lower case count as different.
        removeWhere([&](const QString& id) { return id.startsWith(*prefix); });
        return result.success(true);
    }
    if (m == QLatin1String("cancelAll")) {
        removeWhere([](const QString&) { return true; });
        return result.success(true);
    }
    result.notImplemented();
}

// Has three outcomes: an error when there is no bus to ask, granted when the service runs or can
// be started, and otherwise not granted. A query that fails reads as false or as an empty list, so
// it ends as not granted.
TarvelloNotificationsPlugin::Authorisation TarvelloNotificationsPlugin::authorise() const {
    // Nothing to grant here: notifications can be shown when a notification service is on the bus.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return {false, "No session bus: " + bus.lastError().message()};
    QDBusConnectionInterface* daemon = bus.interface();
    if (!daemon) return {false, QStringLiteral("No session bus.")};
    if (daemon->isServiceRegistered(kService).value()) return {true, std::nullopt};
    // A service that is not running yet still counts when the bus can start it on demand, as the
    // first notification sent to it does.
    return {daemon->activatableServiceNames().value().contains(kService), std::nullopt};
}

// Both kinds of request need a notification service: without one the call answers false and
// nothing is posted or stored.
void TarvelloNotificationsPlugin::add(const Reminder& content, bool schedule,
                                      const channels::MethodResult& result) {
    const Authorisation auth = authorise();
    if (auth.error) return result.error(QStringLiteral("AUTH_FAILED"), *auth.error);
    if (!auth.granted) return result.success(false);
    if (!schedule) {
        // `result` is captured by value because the reply comes after this method has returned.
        return notify(content, [result](std::optional<QString> error) {
            if (error)
                result.error(QStringLiteral("SHOW_FAILED"), *error);
            else
                result.success(true);
        });
    }
    QString error;
    {
        // A request with the same id replaces the earlier one; a one-off time already past is
        // not kept.
        const ReminderStoreLock lock(store_);
        // Loading, editing and saving stay under one lock, so a change made by another holder
        // between the load and the save is not overwritten.
        std::vector<Reminder> reminders = store_.load();
        std::erase_if(reminders, [&](const Reminder& r) { return r.id == content.id; });
        Reminder kept = content;
        // Without a next time the new reminder is left out, but the earlier one with its id is
        // already gone from the list. Rescheduling to a past moment therefore works as a cancel,
        // and the call still answers true.
        const auto next = nextFireTime(kept, QDateTime::currentDateTime());
        if (kept.daily && next) kept.nextDue = *next;
        if (next) reminders.push_back(kept);
        // Up to here only the loaded copy was changed, so giving up without the lock leaves the
        // file as it was.
        if (!lock.locked())
            error = QStringLiteral("Could not lock the reminders");
        else if (!store_.save(reminders, &error))
            hostLog(error);
    }
    // Answered outside the block, after the lock is released. arm() also has to wait for that, as
    // it can take the lock itself through scheduledReminders().
    if (!error.isEmpty()) return result.error(QStringLiteral("SHOW_FAILED"), error);
    arm();
    result.success(true);
}

// Posts without blocking and calls `done` with the error text, or with none on success. The id
// last given by the server goes along, 0 meaning a new notification: if "a" was shown as 7, the
// next post of "a" replaces 7.
void TarvelloNotificationsPlugin::notify(const Reminder& content,
                                         std::function<void(std::optional<QString>)> done) {
    const QDBusMessage call =
        notifyCall(content.title, content.body, content.attachmentPng, shown_.value(content.id, 0u));
    // The watcher is a child of context_, so a reply still open when the plug-in goes is dropped
    // and cannot reach a destroyed object.
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, kBusTimeoutMs), &context_);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &context_,
                     [this, watcher, id = content.id, done = std::move(done)] {
                         // Deleted later, not at once, because this code runs inside the watcher's
                         // own signal.
                         watcher->deleteLater();
                         const QDBusPendingReply<uint> reply = *watcher;
                         if (reply.isError()) return done(reply.error().message());
                         shown_.insert(id, reply.value());
                         done(std::nullopt);
                     });
}

void TarvelloNotificationsPlugin::removeWhere(const std::function<bool(const QString&)>& match) {
    {
        const ReminderStoreLock lock(store_);
        std::vector<Reminder> reminders = store_.load();
        // With no match the file and the timer are still right, so neither is touched.
        if (std::erase_if(reminders, [&](const Reminder& r) { return match(r.id); }) == 0) return;
        QString error;
        if (!store_.save(reminders, &error)) hostLog(error);
    }
    arm();
}

void TarvelloNotificationsPlugin::tick() {
    // When systemd fires the reminders the host must not post them too, or they would appear
    // twice. The tick after start-up then only arms, which writes the timer again from the store.
    if (timerOwnsReminders()) return arm();
    QString error;
    const DueReminders due = takeDueReminders(store_, QDateTime::currentDateTime(), &error);
    if (!error.isEmpty()) hostLog(error);
    for (const QString& id : due.missed)
        hostLog("Reminder " + id + " was missed: it is more than 10 minutes late");
    // Nobody waits for an answer here, so a failed post is only logged. The id is copied because
    // `due` is gone by the time the reply arrives.
    for (const Reminder& r : due.post)
        notify(r, [id = r.id](std::optional<QString> failure) {
            if (failure) hostLog("Reminder " + id + " could not be shown: " + *failure);
        });
    arm();
}

// Replaces whatever was planned before, so it can be called after any change, however often.
void TarvelloNotificationsPlugin::arm() {
    timer_.stop();
    if (timerOwnsReminders()) {
        syncPending_ = true;
        // Starting again restarts the delay: with changes at 0, 100 and 200 ms the timer is
        // written once, at 450 ms.
        syncTimer_.start();
        return;
    }
    const auto first = earliestDue(scheduledReminders());
    if (!first) return;
    // Looked at again at least each minute, so a changed clock or a wake from sleep is noticed.
    const qint64 wait = std::clamp<qint64>(QDateTime::currentDateTime().msecsTo(*first), 0, 60000);
    // A reminder due in 5 minutes gives 300000 ms, cut to 60000: that tick finds nothing due and
    // arms again. One already past gives 0 and is handled at the next turn of the event loop. The
    // upper bound also keeps the cast to int in range.
    timer_.start(int(wait));
}

void TarvelloNotificationsPlugin::syncTimerNow() {
    if (!syncPending_) return;
    syncPending_ = false;
    // A direct call, such as the destructor's, may come before the delay has run out; the timer is
    // stopped so it does not fire for a change already written.
    syncTimer_.stop();
    QString error;
    // With no reminders left earliestDue() gives none, and apply() then removes the units.
    if (systemd_.apply(earliestDue(scheduledReminders()), &error)) return;
    // The host fires while it runs; the next start tries the timer again.
    hostLog("Reminders: the systemd user timer could not be armed: " + error);
    // Set before arm(), which would otherwise choose systemd again and retry the failing write
    // after each delay.
    systemdFailed_ = true;
    arm();
}

}  // namespace tarvello::host
