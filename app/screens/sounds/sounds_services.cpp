#include "screens/sounds/sounds_services.hpp"

#include "screens/home/nav_items.hpp"
#include "screens/home/routed_shell.hpp"
#include "services/config/app_config.hpp"
#include "widgets/take_review/history_audio_player.hpp"

namespace tarvello::app {

bool SoundsServices::isFeatureEnabled(const QString& feature) const {
    return featureEnabled ? featureEnabled(feature) : AppConfig::effective().isFeatureEnabled(feature);
}

AssetLoader SoundsServices::assetLoader() const {
    return assets ? assets : bundledAssetLoader();
}

std::unique_ptr<HistoryAudioPlayer> SoundsServices::player() const {
    if (makePlayer) return makePlayer();
    return std::make_unique<TapedeckHistoryPlayer>();
}

void SoundsServices::push(QWidget* context, QWidget* page) const {
    if (pushPage) return pushPage(context, page);
    (void)pushShellScreen(context, ShellState::instance().activeNavItem.value(), page);
}

void SoundsServices::pop(QWidget* page) const {
    if (popPage) return popPage(page);
    if (auto* navigator = ShellNavigator::of(page)) navigator->pop();
}

}  // namespace tarvello::app
