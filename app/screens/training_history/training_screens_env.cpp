#include "screens/training_history/training_screens_env.hpp"

#include "screens/word_coach/word_coach_entry.hpp"

namespace tarvello::app {

ErrorLibraryHandleOpener TrainingScreensEnv::libraryOpener() const {
    return openLibrary ? openLibrary : wordCoachEntryEnv().openLibrary;
}

SettingsStore* TrainingScreensEnv::settingsStore() const {
    return settings ? settings : wordCoachEntryEnv().settings;
}

}  // namespace tarvello::app
