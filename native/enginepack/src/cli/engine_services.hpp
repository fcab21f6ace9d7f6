#pragma once
// The engine's parts as the installed engined uses them.

#include "cli/engine_cli.hpp"

namespace tarvello::engine {

EngineServices defaultEngineServices();

}  // namespace tarvello::engine
