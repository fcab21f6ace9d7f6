/*
 * Holds the table of plug-ins and walks it in order, giving each entry a registrar obtained under
 * its own name. Each row pairs that name with a static function, so a new plug-in needs its
 * include and one row.
 */
#include "host/window/plugin_registrant.hpp"

#include "host/audio/system_volume_plugin.hpp"
#include "host/engine/quindle_engine_plugin.hpp"
#include "host/system/deep_links_plugin.hpp"
#include "host/system/notifications_plugin.hpp"
#include "host/system/updater_plugin.hpp"
#include "host/system/voice_network_plugin.hpp"

namespace tarvello::host {

const std::vector<HostPluginRegistration>& hostPluginRegistrations() {
    // The order is the order of registration; new plug-ins go in their place here.
    static const std::vector<HostPluginRegistration> table{
        {"QuindleEnginePlugin", &QuindleEnginePlugin::registerWith},
        {"TarvelloNotificationsPlugin", &TarvelloNotificationsPlugin::registerWith},
        {"VoiceNetworkPlugin", &VoiceNetworkPlugin::registerWith},
        {"UpdaterPlugin", &UpdaterPlugin::registerWith},
        {"SystemVolumePlugin", &SystemVolumePlugin::registerWith},
        {"DeepLinksPlugin", &DeepLinksPlugin::registerWith},
    };
    // The table is a function-local static, built on the first call, so the returned reference
    // stays valid after the function returns.
    return table;
}

void registerHostPlugins(channels::PluginRegistry& registry) {
    for (const HostPluginRegistration& entry : hostPluginRegistrations())
        entry.registerWith(registry.registrarForPlugin(QString::fromLatin1(entry.name)));
}

}  // namespace tarvello::host
