#pragma once
// One notification to the freedesktop notification service: the Notify call with the title,
// body, the default sound and the picture as "image-data". Shared by the host's plug-in and
// the reminder helper that posts while the host is closed.
#include <QByteArray>
#include <QDBusMessage>
#include <QString>

namespace tarvello::host {

inline constexpr qsizetype kMaxNotificationPictureBytes = 1024 * 1024;
inline constexpr int kMaxNotificationPictureSide = 512;  // larger pictures are scaled down first

// The Notify call; `replacesId` 0 for a new notification. A picture that is empty, larger
// than 1 MiB or not a readable PNG is left out (the last logged).
QDBusMessage notifyCall(const QString& title, const QString& body, const QByteArray& png,
                        uint replacesId = 0);

}  // namespace tarvello::host
