#pragma once
// Plug-in registration: the host hands each plug-in a registrar named after the
// plug-in; the registrar gives the messenger and keeps the plug-in objects alive
// for the life of the registry.
#include "channels/binary_messenger.hpp"

#include <QStringList>
#include <map>
#include <memory>
#include <vector>

namespace tarvello::channels {

class Plugin {
  public:
    virtual ~Plugin() = default;
};

class PluginRegistrar {
  public:
    PluginRegistrar(BinaryMessenger& messenger, QString pluginName)
        : messenger_(&messenger), pluginName_(std::move(pluginName)) {}
    BinaryMessenger& messenger() const { return *messenger_; }
    const QString& pluginName() const { return pluginName_; }
    // The registrar owns the plug-in from here on.
    template <typename T>
    T& addPlugin(std::unique_ptr<T> plugin) {
        T& ref = *plugin;
        plugins_.push_back(std::move(plugin));
        return ref;
    }

  private:
    BinaryMessenger* messenger_;
    QString pluginName_;
    std::vector<std::unique_ptr<Plugin>> plugins_;
};

class PluginRegistry {
  public:
    explicit PluginRegistry(BinaryMessenger& messenger) : messenger_(&messenger) {}
    ~PluginRegistry();
    PluginRegistry(const PluginRegistry&) = delete;
    PluginRegistry& operator=(const PluginRegistry&) = delete;

    // One registrar per plug-in name; asking again gives the same one.
    PluginRegistrar& registrarForPlugin(const QString& pluginName);
    // Plug-in names in the order their registrars were first handed out.
    QStringList registeredPlugins() const { return order_; }

  private:
    BinaryMessenger* messenger_;
    std::map<QString, std::unique_ptr<PluginRegistrar>> registrars_;
    QStringList order_;
};

}  // namespace tarvello::channels
