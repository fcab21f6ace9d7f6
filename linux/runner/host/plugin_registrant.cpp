#include "host/plugin_registrant.hpp"

#include "host/quindle_engine_plugin.hpp"

namespace tarvello::host {

const std::vector<HostPluginRegistration>& hostPluginRegistrations() {
    // The order is the order of registration; new plug-ins go in their place here.
    static const std::vector<HostPluginRegistration> table{
        {"QuindleEnginePlugin", &QuindleEnginePlugin::registerWith},
    };
    return table;
}

void registerHostPlugins(channels::PluginRegistry& registry) {
    for (const HostPluginRegistration& entry : hostPluginRegistrations())
        entry.registerWith(registry.registrarForPlugin(QString::fromLatin1(entry.name)));
}

} // namespace tarvello::host
