/*
 * Wires the App's transport cache and client to one engine's channels. The cache's factory keeps a
 * reference to the engine and to this bridge's state, so the engine must outlive the bridge.
 */
#include "testsupport/e2e/engine_bridge.hpp"

#include "engine/client/event_channel_transport.hpp"

namespace tarvello::app::e2e {

EngineBridge::EngineBridge(EnginedProcess& engine, QHash<QString, QString> environment)
    : cache(
          [this, &engine, environment = std::move(environment)] {
              ++built_;
              return std::make_shared<EventChannelTransport>(TransportChannels{&engine.app()}, environment,
                                                             state);
          },
          state, health, Clock::system()),
      client(std::make_shared<SidecarClient>(engine.app(), cache, state)) {}

}  // namespace tarvello::app::e2e
