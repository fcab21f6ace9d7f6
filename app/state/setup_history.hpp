#pragma once

// On which app version the first-launch set-up last completed, so the warm-up screens
// can tell a first install from a returning launch and from the first launch after an
// update. Kept under "setup.lastCompletedVersion.v1", not scoped to the account.

#include <QString>
#include <optional>

#include "state/engine_state.hpp"
#include "state/key_value_prefs.hpp"
#include "util/core/notifier.hpp"

namespace tarvello::app {

class SetupHistory {
  public:
    explicit SetupHistory(KeyValuePrefs& prefs) : prefs_(&prefs) {}

    Notifier<std::optional<QString>> lastCompletedVersion;

    // Once per process; a failed read is swallowed and tried again next time.
    void load();
    // Stores the running version's diary tag when it differs.
    void markCompleted();
    WarmupContext context() const { return contextFor(lastCompletedVersion.value()); }
    static WarmupContext contextFor(const std::optional<QString>& tag);

  private:
    KeyValuePrefs* prefs_;
    bool loaded_ = false;
};

}  // namespace tarvello::app
