#pragma once

// The App's engine client stack over the real engine of an `EnginedProcess`. Test-only code.

#include <QHash>
#include <QString>
#include <memory>

#include "engine/client/sidecar_client.hpp"
#include "engine/client/transport_cache.hpp"
#include "testsupport/e2e/engined_process.hpp"

namespace tarvello::app::e2e {

// The App's engine state, transport cache and client over `engine`'s channels; each
// transport the cache builds starts the engine with `environment`.
class EngineBridge {
  public:
    explicit EngineBridge(EnginedProcess& engine,
                          QHash<QString, QString> environment = EnginedProcess::standInEnvironment());
    EngineBridge(const EngineBridge&) = delete;
    EngineBridge& operator=(const EngineBridge&) = delete;

    // How many transports the cache has built: one per engine start.
    int transportsBuilt() const { return built_; }

    EngineState state;
    AppHealthNotifier health;
    TransportCache cache;
    std::shared_ptr<SidecarClient> client;

  private:
    int built_ = 0;
};

}  // namespace tarvello::app::e2e
