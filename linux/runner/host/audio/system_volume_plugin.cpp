#include "host/audio/system_volume_plugin.hpp"

#include "host/audio/pulse_client.hpp"

#include <algorithm>

namespace tarvello::host {

void SystemVolumePlugin::registerWith(channels::PluginRegistrar& registrar) {
    auto& plugin = registrar.addPlugin(std::make_unique<SystemVolumePlugin>());
    channels::MethodChannel(registrar.messenger(), kChannel)
        .setMethodCallHandler(
            [p = &plugin](const channels::MethodCall& call, const channels::MethodResult& result) {
                p->handle(call, result);
            });
}

void SystemVolumePlugin::handle(const channels::MethodCall& call, const channels::MethodResult& result) {
    if (call.method != QLatin1String("read")) return result.notImplemented();
    // A short read of the local server; it answers in milliseconds or not at all.
    const std::optional<PulseSink> sink = readPulseDefaultSink(1500);
    if (!sink) return result.success(QVariant());
    result.success(QVariantMap{
        {"output", QString::number(sink->index)},
        {"level", std::clamp(sink->level, 0.0, 1.0)},
        {"muted", sink->muted},
    });
}

}  // namespace tarvello::host
