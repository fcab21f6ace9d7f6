#include "data/prosody/bundle/prosody_asset_loader.hpp"

#include <QFile>
#include <stdexcept>

// The compiled-in assets must be registered explicitly from a static library.
static void initProsodyAssets() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(prosody_assets);
        return true;
    }();
    (void)registered;
}

namespace tarvello::app {

AssetLoader prosodyAssetLoader() {
    return [](const QString& path) {
        initProsodyAssets();
        QFile file(QStringLiteral(":/") + path);
        if (!file.open(QIODevice::ReadOnly)) {
            throw std::runtime_error("Asset not found: " + path.toStdString());
        }
        return file.readAll();
    };
}

}  // namespace tarvello::app
