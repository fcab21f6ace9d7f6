#include "data/content/content_assets.hpp"

static void initContentAssets() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(content_assets);
        return true;
    }();
    (void)registered;
}

namespace tarvello::app {

AssetLoader contentAssetLoader() {
    return [bundled = bundledAssetLoader()](const QString& path) {
        initContentAssets();
        return bundled(path);
    };
}

void registerContentAssets() {
    initContentAssets();
}

}  // namespace tarvello::app
