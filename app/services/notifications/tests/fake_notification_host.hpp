#pragma once
// Test support: the host's notifications channel on an in-process messenger pair, recording
// every call and answering as told.

#include <QVariantMap>

#include <functional>
#include <vector>

#include "channels/local_messenger.hpp"
#include "channels/method_channel.hpp"
#include "services/notifications/native_notifications.hpp"

namespace tarvello::app::testing {

struct RecordedNotificationCall {
    QString method;
    QVariantMap args;
};

class FakeNotificationHost {
  public:
    // The answer to each call; by default the host grants and arms everything.
    std::function<channels::MethodResponse(const RecordedNotificationCall&)> answer =
        [](const RecordedNotificationCall&) { return channels::MethodResponse::success(true); };
    std::vector<RecordedNotificationCall> calls;

    FakeNotificationHost() { install(); }
    void install() {
        channels::MethodChannel(pair.host(), QString::fromLatin1(NativeNotifications::kChannel))
            .setMethodCallHandler([this](const channels::MethodCall& c, const channels::MethodResult& r) {
                calls.push_back({c.method, c.arguments.toMap()});
                r.respond(answer(calls.back()));
            });
    }
    void uninstall() {
        channels::MethodChannel(pair.host(), QString::fromLatin1(NativeNotifications::kChannel))
            .setMethodCallHandler({});
    }
    // The client over this host, with pictures read by `assets` (each asset a few bytes).
    NativeNotifications client(NativeNotifications::AssetReader assets = fakeAssets()) {
        return NativeNotifications(pair.app(), std::move(assets));
    }
    static NativeNotifications::AssetReader fakeAssets() {
        return [](const QString& path) -> std::optional<QByteArray> { return path.toUtf8(); };
    }
    // The ids of the calls of one method, in order.
    QStringList ids(const QString& method, const char* key = "id") const {
        QStringList out;
        for (const auto& c : calls)
            if (c.method == method) out << c.args.value(QString::fromLatin1(key)).toString();
        return out;
    }
    const RecordedNotificationCall* last(const QString& method, const QString& id) const {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->method == method && it->args.value("id").toString() == id) return &*it;
        return nullptr;
    }
    void clear() { calls.clear(); }

    channels::LocalMessengerPair pair;
};

}  // namespace tarvello::app::testing
