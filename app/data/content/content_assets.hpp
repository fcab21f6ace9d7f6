#pragma once
// The practice content banks compiled into the App ("assets/drill_content.*.json", the sound
// clips and their manifest, the common vocabulary, the training and articulation manifests),
// made by scripts/content/generate.py from field data in Debian packages.

#include <QFuture>
#include <QPromise>
#include <optional>

#include "data/language_registry.hpp"

namespace tarvello::app {

// The bundled asset loader with the content banks registered (a static library's resources
// are not registered by themselves).
AssetLoader contentAssetLoader();

// Registers the content banks with Qt's resources now, so loaders that read ":/assets/..."
// directly (the script repository's placement diagnostic) find them too.
void registerContentAssets();

// A process-wide parse of one asset: the stored value, else the asset read (through `loader`,
// the content assets when empty) and parsed, and stored only when that succeeded.
template <typename T, typename Parse>
QFuture<T> loadOnceInto(std::optional<T>& slot, const AssetLoader& loader, const QString& asset,
                        Parse parse) {
    if (slot) return QtFuture::makeReadyFuture(*slot);
    QPromise<T> promise;
    promise.start();
    try {
        T value = parse((loader ? loader : contentAssetLoader())(asset));
        slot = value;
        promise.addResult(std::move(value));
    } catch (...) {
        promise.setException(std::current_exception());
    }
    promise.finish();
    return promise.future();
}

}  // namespace tarvello::app
