#pragma once

// The App's own drill: the recorder, the engine's analysis, the warm-up gate, the learner's
// database and the reference speech on the host's channels, and the drill screen pushed in the
// shell under the drills item.

#include "screens/sound_drill/drill_screen.hpp"
#include "services/reference_audio/drill_tts.hpp"

#include <memory>

namespace tarvello::channels {
class BinaryMessenger;
}

namespace tarvello::app {

class ActiveAccount;
class TapedeckHistoryPlayer;

// Reference speech through the App's take player.
class TapedeckDrillPlayback final : public DrillTtsPlayer {
  public:
    TapedeckDrillPlayback();
    ~TapedeckDrillPlayback() override;
    QFuture<void> play(const QString& path) override;
    QFuture<void> stop() override;

  private:
    std::unique_ptr<TapedeckHistoryPlayer> player_;
};

DrillServices appDrillServices(channels::BinaryMessenger& messenger, const ActiveAccount& account);

// Pushes the drill of `phoneme` in `catalog` over `context`'s shell, from the sentence at
// `startIndex`.
void openAppSoundDrill(QWidget* context, channels::BinaryMessenger& messenger, const ActiveAccount& account,
                       SettingsStore* settings, const QString& phoneme, const DrillCatalog& catalog,
                       int startIndex = 0);

}  // namespace tarvello::app
