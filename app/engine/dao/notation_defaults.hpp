#pragma once
// The notation services of the running App: the language registry's current target-notation
// stamp, and the engine's target phonemisation through an engine client on the host's channels.

#include "channels/binary_messenger.hpp"
#include "engine/dao/target_rekey.hpp"

namespace tarvello::app {

// `messenger` is the App's end of the host's channels; it must outlive the services.
NotationServices defaultNotationServices(channels::BinaryMessenger& messenger);

// Whether re-keying can run: both services are present.
bool complete(const NotationServices& services);

}  // namespace tarvello::app
