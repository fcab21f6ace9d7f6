#include "host/system/notification_post.hpp"

#include "host/system/host_log.hpp"

#include <QDBusArgument>
#include <QImage>
#include <QVariantMap>

#include <optional>

namespace tarvello::host {

namespace {

// The picture as the "image-data" hint: (width, height, rowstride, alpha, bits, channels, bytes).
std::optional<QVariant> notificationImageHint(const QByteArray& png) {
    if (png.isEmpty() || png.size() > kMaxNotificationPictureBytes) return std::nullopt;
    QImage image = QImage::fromData(png, "PNG");
    if (image.isNull()) {
        hostLog(
            QStringLiteral("Notification mascot attachment unavailable: the picture is not a readable PNG."));
        return std::nullopt;
    }
    constexpr int side = kMaxNotificationPictureSide;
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

QDBusMessage notifyCall(const QString& title, const QString& body, const QByteArray& png, uint replacesId) {
    const QString service = QStringLiteral("org.freedesktop.Notifications");
    QVariantMap hints{{"desktop-entry", QStringLiteral("tarvello")},
                      {"sound-name", QStringLiteral("message-new-instant")},
                      {"urgency", QVariant::fromValue(uchar(1))}};
    if (const auto image = notificationImageHint(png)) hints.insert("image-data", *image);
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, QStringLiteral("/org/freedesktop/Notifications"), service, QStringLiteral("Notify"));
    call << QStringLiteral("Tarvello") << replacesId << QString() << title << body << QStringList() << hints
         << int(-1);
    return call;
}

}  // namespace tarvello::host
