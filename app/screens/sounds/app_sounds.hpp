#pragma once
// The App's own sounds services: the learner's database of the active account, the take
// player, the sound drill pushed in the shell, the engine's voice for pitch-accent words, and
// kana, pinyin and starter practice through the exercise kinds' launchers.

#include "screens/sounds/sounds_services.hpp"

namespace tarvello::channels {
class BinaryMessenger;
}

namespace tarvello::app {

class ActiveAccount;
struct ExerciseLaunchers;

// `launchers` is the process-wide table, read at each start (a kind may arrive later).
SoundsServicesPtr appSoundsServices(channels::BinaryMessenger& messenger, const ActiveAccount& account,
                                    SettingsStore* settings, const ExerciseLaunchers& launchers);

}  // namespace tarvello::app
