#pragma once
// The App's client of the host's notifications channel. Every failure of the bridge (no host
// handler, a channel error of any code) becomes a plain negative answer, so the reminder
// logic never handles channel errors; a fault of the App's own side (arguments the codec can
// not carry) still fails the call.

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace tarvello::channels {
class BinaryMessenger;
}

namespace tarvello::app {

enum class NotificationPermission { authorized, denied, notDetermined };

class NativeNotifications {
  public:
    static constexpr const char* kChannel = "com.orvandel.quindle.notifications";
    // The bytes of an asset by its path; none when the asset does not exist. Any other
    // failure is thrown.
    using AssetReader = std::function<std::optional<QByteArray>(const QString& path)>;

    // The assets compiled into the App ("assets/notification_mascots/…").
    static AssetReader bundledAssets();

    explicit NativeNotifications(channels::BinaryMessenger& messenger, AssetReader assets = bundledAssets());

    // The application's one instance, on the host's messenger; null before the App installs it.
    static const NativeNotifications* instance();
    static void setInstance(const NativeNotifications* client);

    QFuture<bool> show(const QString& id, const QString& title, const QString& body,
                       const std::optional<QString>& attachmentAsset = std::nullopt) const;
    // `at` in the device's local time.
    QFuture<bool> scheduleOnce(const QDateTime& at, const QString& attachmentAsset, const QString& body,
                               const QString& id, const QString& title) const;
    QFuture<void> cancel(const QString& id) const;
    QFuture<void> cancelPrefix(const QString& prefix) const;
    QFuture<bool> requestPermission() const;
    QFuture<NotificationPermission> permissionStatus() const;

  private:
    // The host's answer; none for a missing handler or a channel error.
    QFuture<std::optional<QVariant>> invoke(const QString& method, const QVariant& arguments) const;
    QVariant attachmentPng(const QString& asset) const;

    channels::BinaryMessenger* messenger_;
    AssetReader assets_;
};

}  // namespace tarvello::app
