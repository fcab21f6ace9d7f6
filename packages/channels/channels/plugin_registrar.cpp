/*
 * Creates a registrar on the first request for a name and destroys registrars newest first, with
 * order_ recording creation order because the map sorts by name.
 */
#include "channels/plugin_registrar.hpp"

namespace tarvello::channels {

PluginRegistry::~PluginRegistry() {
    // Plug-ins go in the reverse order of their registration.
    for (auto it = order_.crbegin(); it != order_.crend(); ++it) registrars_.erase(*it);
}

PluginRegistrar& PluginRegistry::registrarForPlugin(const QString& pluginName) {
    auto it = registrars_.find(pluginName);
    if (it == registrars_.end()) {
        it =
            registrars_.emplace(pluginName, std::make_unique<PluginRegistrar>(*messenger_, pluginName)).first;
        order_.append(pluginName);
    }
    // The registrar lives on the heap, so this reference stays valid as more names are added.
    return *it->second;
}

}  // namespace tarvello::channels
