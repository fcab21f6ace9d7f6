#include "host/system/notifications_plugin.hpp"

#include "host/engine/call_arguments.hpp"
#include "host/system/host_log.hpp"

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
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
constexpr int kBusTimeoutMs = 10000;

void badArguments(const channels::MethodResult& result, const char* message) {
    result.error(QStringLiteral("BAD_ARGUMENTS"), QString::fromLatin1(message));
}

// The picture as the "image-data" hint: (width, height, rowstride, alpha, bits, channels, bytes).
std::optional<QVariant> imageHint(const QByteArray& png) {
    if (png.isEmpty() || png.size() > TarvelloNotificationsPlugin::kMaxAttachmentBytes) return std::nullopt;
    QImage image = QImage::fromData(png, "PNG");
    if (image.isNull()) {
        hostLog(
            QStringLiteral("Notification mascot attachment unavailable: the picture is not a readable PNG."));
        return std::nullopt;
    }
    constexpr int side = TarvelloNotificationsPlugin::kMaxImageSide;
    if (image.width() > side || image.height() > side)
        image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    image = image.convertToFormat(QImage::Format_RGBA8888);
    QDBusArgument arg;
    arg.beginStructure();
    arg << image.width() << image.height() << int(image.bytesPerLine()) << true << 8 << 4
        << QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
    arg.endStructure();
    return QVariant::fromValue(arg);
}

}  // namespace

void TarvelloNotificationsPlugin::registerWith(channels::PluginRegistrar& registrar) {
    auto& plugin = registrar.addPlugin(std::make_unique<TarvelloNotificationsPlugin>(defaultStorePath()));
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

TarvelloNotificationsPlugin::TarvelloNotificationsPlugin(const QString& storePath) : store_(storePath) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, &context_, [this] { tick(); });
    const QDateTime now = QDateTime::currentDateTime();
    const std::vector<Reminder> stored = store_.load();
    for (const Reminder& r : stored)
        if (const auto due = nextFireTime(r, now)) scheduled_.push_back({r, *due});
    if (scheduled_.size() != stored.size()) persist(nullptr);
    arm();
}

std::vector<Reminder> TarvelloNotificationsPlugin::scheduledReminders() const {
    std::vector<Reminder> out;
    for (const Scheduled& s : scheduled_) out.push_back(s.reminder);
    return out;
}

void TarvelloNotificationsPlugin::handle(const channels::MethodCall& call,
                                         const channels::MethodResult& result) {
    const QString& m = call.method;
    const CallArguments args(call.arguments);
    Reminder r;
    const auto common = [&] {
        const auto id = args.text("id"), title = args.text("title"), body = args.text("body");
        if (!id || !title || !body) return false;
        r.id = *id;
        r.title = *title;
        r.body = *body;
        return true;
    };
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
        const Authorisation auth = authorise();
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
        const qint64 second = args.integer("second").value_or(0);
        const bool complete = common() && year && month && day && hour && minute;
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
        if (r.attachmentPng.size() > kMaxAttachmentBytes) r.attachmentPng.clear();
        return add(r, true, result);
    }
    if (m == QLatin1String("cancel")) {
        const auto id = args.text("id");
        if (!id) return badArguments(result, "cancel requires id");
        removeWhere([&](const QString& other) { return other == *id; });
        return result.success(true);
    }
    if (m == QLatin1String("cancelPrefix")) {
        const auto prefix = args.text("prefix");
        if (!prefix) return badArguments(result, "cancelPrefix requires prefix");
        removeWhere([&](const QString& id) { return id.startsWith(*prefix); });
        return result.success(true);
    }
    if (m == QLatin1String("cancelAll")) {
        removeWhere([](const QString&) { return true; });
        return result.success(true);
    }
    result.notImplemented();
}

TarvelloNotificationsPlugin::Authorisation TarvelloNotificationsPlugin::authorise() const {
    // Nothing to grant here: notifications can be shown when a notification service is on the bus.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return {false, "No session bus: " + bus.lastError().message()};
    QDBusConnectionInterface* daemon = bus.interface();
    if (!daemon) return {false, QStringLiteral("No session bus.")};
    if (daemon->isServiceRegistered(kService).value()) return {true, std::nullopt};
    return {daemon->activatableServiceNames().value().contains(kService), std::nullopt};
}

void TarvelloNotificationsPlugin::add(const Reminder& content, bool schedule,
                                      const channels::MethodResult& result) {
    const Authorisation auth = authorise();
    if (auth.error) return result.error(QStringLiteral("AUTH_FAILED"), *auth.error);
    if (!auth.granted) return result.success(false);
    if (!schedule) {
        return notify(content, [result](std::optional<QString> error) {
            if (error)
                result.error(QStringLiteral("SHOW_FAILED"), *error);
            else
                result.success(true);
        });
    }
    // A request with the same id replaces the earlier one.
    const std::vector<Scheduled> before = scheduled_;
    std::erase_if(scheduled_, [&](const Scheduled& s) { return s.reminder.id == content.id; });
    if (const auto due = nextFireTime(content, QDateTime::currentDateTime()))
        scheduled_.push_back({content, *due});
    QString error;
    if (!persist(&error)) {
        scheduled_ = before;
        return result.error(QStringLiteral("SHOW_FAILED"), error);
    }
    arm();
    result.success(true);
}

void TarvelloNotificationsPlugin::notify(const Reminder& content,
                                         std::function<void(std::optional<QString>)> done) {
    QVariantMap hints{{"desktop-entry", QStringLiteral("tarvello")},
                      {"sound-name", QStringLiteral("message-new-instant")},
                      {"urgency", QVariant::fromValue(uchar(1))}};
    if (const auto image = imageHint(content.attachmentPng)) hints.insert("image-data", *image);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    call << QStringLiteral("Tarvello") << shown_.value(content.id, 0u) << QString() << content.title
         << content.body << QStringList() << hints << int(-1);
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, kBusTimeoutMs), &context_);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &context_,
                     [this, watcher, id = content.id, done = std::move(done)] {
                         watcher->deleteLater();
                         const QDBusPendingReply<uint> reply = *watcher;
                         if (reply.isError()) return done(reply.error().message());
                         shown_.insert(id, reply.value());
                         done(std::nullopt);
                     });
}

void TarvelloNotificationsPlugin::removeWhere(const std::function<bool(const QString&)>& match) {
    const auto removed = std::erase_if(scheduled_, [&](const Scheduled& s) { return match(s.reminder.id); });
    if (removed == 0) return;
    persist(nullptr);
    arm();
}

bool TarvelloNotificationsPlugin::persist(QString* error) {
    QString message;
    if (store_.save(scheduledReminders(), &message)) return true;
    hostLog(message);
    if (error) *error = message;
    return false;
}

void TarvelloNotificationsPlugin::tick() {
    const QDateTime now = QDateTime::currentDateTime();
    std::vector<Reminder> due;
    bool removedOnce = false;
    for (auto it = scheduled_.begin(); it != scheduled_.end();) {
        if (it->due > now) {
            ++it;
            continue;
        }
        due.push_back(it->reminder);
        if (const auto next = it->reminder.daily ? nextFireTime(it->reminder, now) : std::nullopt) {
            it->due = *next;
            ++it;
        } else {
            it = scheduled_.erase(it);
            removedOnce = true;
        }
    }
    if (removedOnce) persist(nullptr);
    for (const Reminder& r : due)
        notify(r, [id = r.id](std::optional<QString> error) {
            if (error) hostLog("Reminder " + id + " could not be shown: " + *error);
        });
    arm();
}

void TarvelloNotificationsPlugin::arm() {
    timer_.stop();
    if (scheduled_.empty()) return;
    QDateTime first = scheduled_.front().due;
    for (const Scheduled& s : scheduled_) first = std::min(first, s.due);
    // Looked at again at least each minute, so a changed clock or a wake from sleep is noticed.
    const qint64 wait = std::clamp<qint64>(QDateTime::currentDateTime().msecsTo(first), 0, 60000);
    timer_.start(int(wait));
}

}  // namespace tarvello::host
