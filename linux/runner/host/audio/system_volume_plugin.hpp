#pragma once
// "com.orvandel.quindle.system_volume": the default output's volume and mute
// state, so the App can warn before it plays into a silent output.
#include "channels/method_channel.hpp"
#include "channels/plugin_registrar.hpp"

namespace tarvello::host {

class SystemVolumePlugin final : public channels::Plugin {
  public:
    static constexpr const char* kChannel = "com.orvandel.quindle.system_volume";
    static void registerWith(channels::PluginRegistrar& registrar);

    // "read": {output, level, muted} of the PulseAudio default sink, or null
    // without a server or default sink.
    void handle(const channels::MethodCall& call, const channels::MethodResult& result);
};

}  // namespace tarvello::host
