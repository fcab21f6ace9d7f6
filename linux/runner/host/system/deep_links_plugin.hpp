#pragma once
// The "tarvello" links the desktop starts the program with (the desktop file's
// `Exec=tarvello %u` for x-scheme-handler/tarvello), and the one running instance they
// belong to. A second start with a link hands the link over a local socket to the
// instance already running and exits; the running one sends every link, the one it was
// started with first, to the App on the events channel "tarvello/deep_links" (one text
// per link), keeping them until the App listens.
#include "channels/event_channel.hpp"
#include "channels/plugin_registrar.hpp"

#include <QLocalServer>
#include <QStringList>

#include <memory>

namespace tarvello::host {

// The arguments that are links of the scheme "tarvello", in order.
QStringList tarvelloLinksIn(const QStringList& arguments);
// The local socket of the instance that owns this user's data folder: one running
// instance per data folder (a test's own XDG_DATA_HOME gets its own).
QString linkRelayName();
// Sends the links to the running instance; true when it took them (the caller exits).
bool handLinksToRunningInstance(const QStringList& links, int timeoutMs = 3000);

class DeepLinksPlugin final : public channels::Plugin, public channels::StreamHandler {
  public:
    static constexpr const char* kEventsChannel = "tarvello/deep_links";
    // Longer lines are not links the App could use; the connection is dropped.
    static constexpr qint64 kMaxLinkBytes = 8192;
    static void registerWith(channels::PluginRegistrar& registrar);

    explicit DeepLinksPlugin(QStringList launchLinks);
    ~DeepLinksPlugin() override;

    std::optional<channels::ChannelError> onListen(const QVariant& arguments,
                                                   const channels::EventSink& sink) override;
    std::optional<channels::ChannelError> onCancel(const QVariant& arguments) override;

    // One link from the desktop: sent now, or kept until the App listens.
    void deliver(const QString& link);
    bool relayListening() const { return server_ && server_->isListening(); }

  private:
    void startRelay();

    QStringList pending_;
    channels::EventSink sink_;
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace tarvello::host
