#pragma once
// Access to the prosody, reading and script assets compiled into the App library.

#include "data/language_registry.hpp"

namespace tarvello::app {

// The asset loader over the prosody, reading and script assets compiled into the App.
AssetLoader prosodyAssetLoader();

}  // namespace tarvello::app
