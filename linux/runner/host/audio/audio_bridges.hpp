#pragma once
// The engine plug-in's audio channels: the live microphone stream and the
// input-device change events, and the device list behind "listInputAudioDevices".
#include "channels/plugin_registrar.hpp"

namespace tarvello::host {

class QuindleEnginePlugin;

void registerAudioBridges(channels::PluginRegistrar& registrar, QuindleEnginePlugin& engine);

}  // namespace tarvello::host
