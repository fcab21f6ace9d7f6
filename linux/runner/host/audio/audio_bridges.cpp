#include "host/audio/audio_bridges.hpp"

#include "host/audio/audio_input_devices.hpp"
#include "host/audio/input_device_change_handler.hpp"
#include "host/audio/native_audio_stream_handler.hpp"
#include "host/engine/quindle_engine_plugin.hpp"

namespace tarvello::host {

namespace {

// Keeps both handlers alive with the registrar, as long as their channels.
struct AudioBridges final : channels::Plugin {
    NativeAudioStreamHandler stream;
    InputDeviceChangeHandler deviceChanges;
};

}  // namespace

void registerAudioBridges(channels::PluginRegistrar& registrar, QuindleEnginePlugin& engine) {
    auto& bridges = registrar.addPlugin(std::make_unique<AudioBridges>());
    channels::BinaryMessenger& messenger = registrar.messenger();
    NativeAudioStreamHandler* stream = &bridges.stream;
    channels::MethodChannel(messenger, NativeAudioStreamHandler::kControlChannel)
        .setMethodCallHandler(
            [stream](const channels::MethodCall& call, const channels::MethodResult& result) {
                stream->handle(call, result);
            });
    channels::EventChannel(messenger, NativeAudioStreamHandler::kEventsChannel).setStreamHandler(stream);
    channels::EventChannel(messenger, InputDeviceChangeHandler::kChannel)
        .setStreamHandler(&bridges.deviceChanges);
    engine.setInputDeviceLister([] { return AudioInputDevices::list(AudioInputDevices::snapshot()); });
}

}  // namespace tarvello::host
