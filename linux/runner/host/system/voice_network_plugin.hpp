#pragma once
// Voice-network status: "tarvello/voice_network/methods" (getNetworkEligibility)
// and the events channel "tarvello/voice_network", each message {status}. The
// status comes from QNetworkInformation and stays "unknown" without a backend.
#include "channels/event_channel.hpp"
#include "channels/method_channel.hpp"
#include "channels/plugin_registrar.hpp"

#include <QMetaObject>

namespace tarvello::host {

struct NetworkPath {
    bool satisfied = false;    // a usable route to the internet
    bool constrained = false;  // a low-data mode; no such setting on this platform
    bool expensive = false;    // metered
};

// "offline", "constrained", "metered" or "unmetered".
QString networkStatusWord(const NetworkPath& path);

class VoiceNetworkPlugin final : public channels::Plugin, public channels::StreamHandler {
  public:
    static constexpr const char* kMethodsChannel = "tarvello/voice_network/methods";
    static constexpr const char* kEventsChannel = "tarvello/voice_network";
    static void registerWith(channels::PluginRegistrar& registrar);

    ~VoiceNetworkPlugin() override;

    void handle(const channels::MethodCall& call, const channels::MethodResult& result);
    std::optional<channels::ChannelError> onListen(const QVariant& arguments,
                                                   const channels::EventSink& sink) override;
    std::optional<channels::ChannelError> onCancel(const QVariant& arguments) override;

    // One path report: the status is stored and sent, also when it did not change.
    void pathUpdate(const NetworkPath& path);
    // Follows the system's network information from now on.
    void startMonitoring();

    QString latestStatus() const { return latestStatus_; }

  private:
    void readSystemPath();

    QString latestStatus_ = QStringLiteral("unknown");
    channels::EventSink sink_;
    QList<QMetaObject::Connection> connections_;
};

}  // namespace tarvello::host
