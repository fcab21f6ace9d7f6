#pragma once
// The engine plug-in: the method channel "com.orvandel.quindle.engine" and the
// stream channels. Arguments are checked on the UI thread; engine runs block
// threads of the plug-in's own pool and answer from there.
#include "channels/method_channel.hpp"
#include "channels/plugin_registrar.hpp"
#include "host/engine/stream_session_handler.hpp"

#include <QThreadPool>
#include <functional>
#include <memory>

namespace tarvello::host {

class QuindleEnginePlugin final : public channels::Plugin {
  public:
    static constexpr const char* kEngineChannel = "com.orvandel.quindle.engine";
    static constexpr const char* kStreamControlChannel = "com.orvandel.quindle.stream/control";
    static constexpr const char* kStreamEventsChannel = "com.orvandel.quindle.stream/events";

    // Creates the plug-in on the registrar and wires its channels.
    static void registerWith(channels::PluginRegistrar& registrar);

    explicit QuindleEnginePlugin(StreamTimings streamTimings = {});
    ~QuindleEnginePlugin() override;

    void handle(const channels::MethodCall& call, const channels::MethodResult& result);
    StreamSessionHandler& streamHandler() { return *streamHandler_; }

    // The input-device list behind "listInputAudioDevices" (maps id, label);
    // empty until the audio-device bridge installs its lister.
    void setInputDeviceLister(std::function<QVariantList()> lister) { listInputDevices_ = std::move(lister); }

  private:
    void runOnPool(std::function<channels::MethodResponse()> work, const channels::MethodResult& result);

    std::unique_ptr<StreamSessionHandler> streamHandler_;
    std::function<QVariantList()> listInputDevices_;
    QThreadPool enginePool_;   // engine runs: block a thread each while their child runs
    QThreadPool utilityPool_;  // the device listing
};

}  // namespace tarvello::host
