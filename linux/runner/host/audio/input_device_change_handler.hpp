#pragma once
// The events channel "com.orvandel.quindle.input_devices/events": one event
// `true` each time the system's input devices change, while the App listens.
// The App asks for the list again on each event.
#include "channels/event_channel.hpp"
#include "host/audio/pulse_device_watcher.hpp"

#include <QObject>

namespace tarvello::host {

class InputDeviceChangeHandler final : public channels::StreamHandler {
  public:
    static constexpr const char* kChannel = "com.orvandel.quindle.input_devices/events";

    std::optional<channels::ChannelError> onListen(const QVariant& arguments,
                                                   const channels::EventSink& sink) override;
    std::optional<channels::ChannelError> onCancel(const QVariant& arguments) override;

  private:
    QObject context_;             // where the watcher's thread posts to: the UI thread
    channels::EventSink sink_;    // UI thread only
    PulseDeviceWatcher watcher_;  // stopped (and joined) before the rest goes
};

}  // namespace tarvello::host
