#pragma once

// The host's method channel that speaks for the engine: recognition, synthesis, the input
// device list and the coach all go through it.

namespace tarvello::app {

inline constexpr const char* kEngineChannel = "com.orvandel.quindle.engine";

}  // namespace tarvello::app
