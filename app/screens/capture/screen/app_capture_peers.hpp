#pragma once

#include <QObject>

#include "engine/capture/capture_refiner.hpp"
#include "engine/capture/capture_writer.hpp"
#include "engine/client/sidecar_client.hpp"
#include "screens/capture/screen/app_refiner_environment.hpp"

namespace tarvello::app {

// What a take recorded in the App keeps alive beside its controller: the account's writer
// and refiner and the engine client its hooks point into; its takes are stored under the
// tolerance of `settings`. Owned by `owner`.
struct AppCapturePeers : QObject {
    AppCapturePeers(channels::BinaryMessenger& messenger, const ActiveAccount& account,
                    SettingsStore* settings, QObject* owner)
        : QObject(owner),
          writer(appCaptureWriterEnvironment(account, messenger, settings)),
          refiner(appCaptureRefinerEnvironment(account, messenger)),
          client(messenger) {}
    CaptureWriter writer;
    CaptureRefiner refiner;
    SidecarClient client;
};

}  // namespace tarvello::app
