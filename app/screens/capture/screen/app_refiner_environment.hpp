#pragma once
// The App's whole refiner and writer environments: the account's own parts, the stored-take
// reader (so a refined scripted take carries its live/final comparison, and a take is stored
// with the number its review shows) and the on-device model's titles.

#include "engine/capture/capture_refiner.hpp"
#include "engine/capture/capture_writer.hpp"

namespace tarvello::app {

class SettingsStore;

// A take is stored under the tolerance `settings` holds when it is stored (balanced without).
CaptureWriterEnvironment appCaptureWriterEnvironment(const ActiveAccount& account,
                                                     channels::BinaryMessenger& messenger,
                                                     SettingsStore* settings);

CaptureRefinerEnvironment appCaptureRefinerEnvironment(const ActiveAccount& account,
                                                       channels::BinaryMessenger& messenger);

}  // namespace tarvello::app
