#include "services/notifications/native_notifications.hpp"

#include <QFile>
#include <QPromise>
#include <QVariantMap>

#include <memory>
#include <stdexcept>

#include "channels/method_channel.hpp"

static void initNotificationMascotAssets() {
    static const bool once = [] {
        Q_INIT_RESOURCE(notification_mascots);
        return true;
    }();
    (void)once;
}

namespace tarvello::app {

namespace {

const NativeNotifications* gNotificationsClient = nullptr;

// Our own codec refused the arguments: a fault of this side, not of the host.
constexpr const char* kEncodingFailed = "ENCODING_FAILED";

bool answeredTrue(const std::optional<QVariant>& answer) {
    return answer && answer->typeId() == QMetaType::Bool && answer->toBool();
}

QFuture<bool> asFlag(QFuture<std::optional<QVariant>> answer) {
    return answer.then([](const std::optional<QVariant>& a) { return answeredTrue(a); });
}

}  // namespace

NativeNotifications::AssetReader NativeNotifications::bundledAssets() {
    return [](const QString& path) -> std::optional<QByteArray> {
        initNotificationMascotAssets();
        QFile file(QStringLiteral(":/") + path);
        if (!file.exists()) return std::nullopt;
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("Could not read the asset " + path.toStdString());
        return file.readAll();
    };
}

NativeNotifications::NativeNotifications(channels::BinaryMessenger& messenger, AssetReader assets)
    : messenger_(&messenger), assets_(std::move(assets)) {}

const NativeNotifications* NativeNotifications::instance() {
    return gNotificationsClient;
}

void NativeNotifications::setInstance(const NativeNotifications* client) {
    gNotificationsClient = client;
}

QFuture<std::optional<QVariant>> NativeNotifications::invoke(const QString& method,
                                                             const QVariant& arguments) const {
    auto promise = std::make_shared<QPromise<std::optional<QVariant>>>();
    promise->start();
    QFuture<std::optional<QVariant>> future = promise->future();
    channels::MethodChannel(*messenger_, QString::fromLatin1(kChannel))
        .invokeMethod(method, arguments, [promise](const channels::MethodResponse& response) {
            if (response.isSuccess()) {
                promise->addResult(std::optional<QVariant>(response.value));
            } else if (response.isError() && response.error.code == QLatin1String(kEncodingFailed)) {
                promise->setException(std::make_exception_ptr(std::runtime_error(
                    "The notification could not be encoded: " + response.error.message.toStdString())));
            } else {
                promise->addResult(std::optional<QVariant>());
            }
            promise->finish();
        });
    return future;
}

QVariant NativeNotifications::attachmentPng(const QString& asset) const {
    const std::optional<QByteArray> bytes = assets_ ? assets_(asset) : std::nullopt;
    return bytes ? QVariant(*bytes) : QVariant();
}

QFuture<bool> NativeNotifications::show(const QString& id, const QString& title, const QString& body,
                                        const std::optional<QString>& attachmentAsset) const {
    QVariantMap args{
        {QStringLiteral("id"), id}, {QStringLiteral("title"), title}, {QStringLiteral("body"), body}};
    if (attachmentAsset) args.insert(QStringLiteral("attachmentPng"), attachmentPng(*attachmentAsset));
    return asFlag(invoke(QStringLiteral("show"), args));
}

QFuture<bool> NativeNotifications::scheduleOnce(const QDateTime& at, const QString& attachmentAsset,
                                                const QString& body, const QString& id,
                                                const QString& title) const {
    const QDateTime local = at.toLocalTime();
    const QVariantMap args{{QStringLiteral("id"), id},
                           {QStringLiteral("title"), title},
                           {QStringLiteral("body"), body},
                           {QStringLiteral("attachmentPng"), attachmentPng(attachmentAsset)},
                           {QStringLiteral("year"), local.date().year()},
                           {QStringLiteral("month"), local.date().month()},
                           {QStringLiteral("day"), local.date().day()},
                           {QStringLiteral("hour"), local.time().hour()},
                           {QStringLiteral("minute"), local.time().minute()},
                           {QStringLiteral("second"), local.time().second()}};
    return asFlag(invoke(QStringLiteral("scheduleOnce"), args));
}

QFuture<void> NativeNotifications::cancel(const QString& id) const {
    return invoke(QStringLiteral("cancel"), QVariantMap{{QStringLiteral("id"), id}})
        .then([](const std::optional<QVariant>&) {});
}

QFuture<void> NativeNotifications::cancelPrefix(const QString& prefix) const {
    return invoke(QStringLiteral("cancelPrefix"), QVariantMap{{QStringLiteral("prefix"), prefix}})
        .then([](const std::optional<QVariant>&) {});
}

QFuture<bool> NativeNotifications::requestPermission() const {
    return asFlag(invoke(QStringLiteral("requestPermission"), {}));
}

QFuture<NotificationPermission> NativeNotifications::permissionStatus() const {
    return invoke(QStringLiteral("permissionStatus"), {}).then([](const std::optional<QVariant>& a) {
        const QString word = a && a->typeId() == QMetaType::QString ? a->toString() : QString();
        if (word == QLatin1String("authorized")) return NotificationPermission::authorized;
        if (word == QLatin1String("denied")) return NotificationPermission::denied;
        return NotificationPermission::notDetermined;
    });
}

}  // namespace tarvello::app
