#pragma once
// The host's own plug-ins, registered once by the main window in this order:
// the engine, notifications, voice network, updater, system volume and deep links.
#include "channels/plugin_registrar.hpp"

#include <vector>

namespace tarvello::host {

struct HostPluginRegistration {
    const char* name;  // the registrar's plug-in name (the plug-in's class name)
    void (*registerWith)(channels::PluginRegistrar& registrar);
};

const std::vector<HostPluginRegistration>& hostPluginRegistrations();
void registerHostPlugins(channels::PluginRegistry& registry);

}  // namespace tarvello::host
