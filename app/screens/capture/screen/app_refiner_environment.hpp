#pragma once
// The App's whole refiner environment: the account's own parts, the stored-take reader (so a
// refined scripted take carries its live/final comparison) and the on-device model's titles.

#include "engine/capture/capture_refiner.hpp"

namespace tarvello::app {

CaptureRefinerEnvironment appCaptureRefinerEnvironment(const ActiveAccount& account,
                                                       channels::BinaryMessenger& messenger);

}  // namespace tarvello::app
