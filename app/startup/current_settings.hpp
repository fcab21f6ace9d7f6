#pragma once

// The one place that knows the active account's settings store. Services made at
// start-up read the store through it at the moment they need a value, so after an
// account switch they see the new account's choices and write into its database,
// never the start-up store's.

#include "services/audio/mic_selection.hpp"
#include "services/models/enhanced_voice.hpp"
#include "services/settings/settings_store.hpp"
#include "util/account/active_account.hpp"
#include "util/core/notifier.hpp"

#include <functional>
#include <memory>
#include <vector>

namespace tarvello::app {

// The database opener of a settings store: always the account active when it was made, so
// a store still in use after a switch (its reload failed) never copies its values into the
// next account's database.
SettingsStore::LibraryOpener libraryOfAccountActiveNow(
    const ActiveAccount& account,
    std::function<QFuture<std::shared_ptr<ErrorLibrary>>(const ActiveAccount&)> open);

class CurrentSettings {
  public:
    CurrentSettings() = default;
    CurrentSettings(const CurrentSettings&) = delete;
    CurrentSettings& operator=(const CurrentSettings&) = delete;

    // None while the settings could not be loaded.
    const std::shared_ptr<SettingsStore>& store() const { return store_.value(); }
    // Replaces the store (start-up and every account switch) and moves the relays onto it.
    void set(std::shared_ptr<SettingsStore> store);
    [[nodiscard]] Subscription listen(std::function<void(const std::shared_ptr<SettingsStore>&)> listener) {
        return store_.listen(std::move(listener));
    }

    // The usage-consent test: the current store's share-usage value, true without settings.
    bool shareUsageData() const;
    // Where the microphone choice is read and written: always the current store.
    MicSelectionStore micSelection();
    // The enhanced-voice coordinator's settings over the current store; its listeners keep
    // following the store across switches.
    EnhancedVoiceSettings voiceSettings();

  private:
    void rebind();
    Notifier<std::shared_ptr<SettingsStore>> store_;
    Notifier<int> targetLanguageChanged_{0}, readingVoiceChanged_{0};
    std::vector<Subscription> relays_;
};

}  // namespace tarvello::app
