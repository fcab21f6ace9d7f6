#pragma once

#include <QObject>

#include "engine/capture/capture_refiner.hpp"
#include "engine/capture/capture_writer.hpp"
#include "engine/client/sidecar_client.hpp"
#include "screens/capture/screen/app_refiner_environment.hpp"

namespace tarvello::app {

// What a take recorded in the App keeps alive beside its controller: the account's writer
// and refiner and the engine client its hooks point into. Owned by `owner`.
struct AppCapturePeers : QObject {
    AppCapturePeers(channels::BinaryMessenger& messenger, const ActiveAccount& account, QObject* owner)
        : QObject(owner),
          writer(CaptureWriterEnvironment::forAccount(account, messenger)),
          refiner(appCaptureRefinerEnvironment(account, messenger)),
          client(messenger) {}
    CaptureWriter writer;
    CaptureRefiner refiner;
    SidecarClient client;
};

}  // namespace tarvello::app
