#pragma once

// What the rewards views reach outside themselves, handed in by whoever places them (the
// App's composition root, a test, the gallery): the account, a fresh error library for each
// load or action, the settings store of the active pair, the clock and the two revisions.

#include "screens/context/language_pair_menu.hpp"
#include "util/core/clock.hpp"
#include "util/core/notifier.hpp"

#include <cstdint>
#include <functional>
#include <memory>

namespace tarvello::app {

class ActiveAccount;
class SettingsStore;

struct RewardsEnv {
    const ActiveAccount* account = nullptr;
    // Each load and action opens its own library and closes it when done.
    LibraryOpener openLibrary;
    // None: the panel's language is "en-US" without a workspace.
    SettingsStore* store = nullptr;
    Clock* clock = nullptr;                             // the system clock when none
    Notifier<std::int64_t>* economyRevision = nullptr;  // the process-wide one when none
    Notifier<std::int64_t>* libraryRevision = nullptr;  // the process-wide one when none
    // The language-pair picker: a running session may refuse leaving; "manage" opens the
    // language settings.
    LeaveGuard leave;
    std::function<void(QWidget* context)> manageLanguages;

    Clock& clockOrSystem() const { return clock ? *clock : Clock::system(); }
    Notifier<std::int64_t>& economy() const;
    Notifier<std::int64_t>& library() const;
};

using RewardsEnvPtr = std::shared_ptr<const RewardsEnv>;

}  // namespace tarvello::app
