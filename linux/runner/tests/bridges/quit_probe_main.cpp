// A host run cut short, for the quit tests: the audio plug-ins are up, the device watcher
// listens, a microphone take runs and a device listing is asked for when the event loop
// ends; then the process ends as the `tarvello` program does, or with "--return" by
// returning from main. Prints "quitting" once the take delivers. Test-only code.
#include "channels/event_channel.hpp"
#include "channels/local_messenger.hpp"
#include "channels/method_channel.hpp"
#include "channels/plugin_registrar.hpp"
#include "host/audio/input_device_change_handler.hpp"
#include "host/audio/native_audio_stream_handler.hpp"
#include "host/audio/system_volume_plugin.hpp"
#include "host/engine/child_process.hpp"
#include "host/engine/quindle_engine_plugin.hpp"
#include "host/system/process_end.hpp"

#include <QApplication>
#include <cstdio>

using namespace tarvello;

namespace {

int run(int argc, char** argv) {
    QApplication app(argc, argv);
    channels::LocalMessengerPair messengers;
    channels::PluginRegistry registry(messengers.host());
    host::QuindleEnginePlugin::registerWith(registry.registrarForPlugin("QuindleEnginePlugin"));
    host::SystemVolumePlugin::registerWith(registry.registrarForPlugin("SystemVolumePlugin"));
    channels::BinaryMessenger& side = messengers.app();
    int status = 3;  // no chunk came
    channels::EventCallbacks callbacks;
    callbacks.onEvent = [&](const QVariant&) {
        if (status == 0) return;
        status = 0;
        std::puts("quitting");
        std::fflush(stdout);
        channels::MethodChannel(side, host::QuindleEnginePlugin::kEngineChannel)
            .invokeMethod("listInputAudioDevices", {}, [](const channels::MethodResponse&) {});
        channels::MethodChannel(side, host::SystemVolumePlugin::kChannel)
            .invokeMethod("read", {}, [](const channels::MethodResponse&) {});
        app.quit();
    };
    channels::EventSubscription chunks =
        channels::EventChannel(side, host::NativeAudioStreamHandler::kEventsChannel).listen(callbacks);
    // The device watcher's own loop runs too until the plug-ins go.
    channels::EventSubscription deviceChanges =
        channels::EventChannel(side, host::InputDeviceChangeHandler::kChannel)
            .listen(channels::EventCallbacks());
    channels::MethodChannel(side, host::NativeAudioStreamHandler::kControlChannel)
        .invokeMethod("start", {}, [&](const channels::MethodResponse& r) {
            if (r.isSuccess()) return;
            status = 4;
            app.quit();
        });
    return app.exec() == 0 ? status : 5;
}

}  // namespace

int main(int argc, char** argv) {
    host::ignoreSigpipe();
    const bool byReturn = argc > 1 && qstrcmp(argv[1], "--return") == 0;
    const int status = run(argc, argv);
    if (byReturn) return status;
    host::endHostProcess(status);
}
