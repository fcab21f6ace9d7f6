// The bridge tests run against private servers started here, before Qt
// Multimedia or QtDBus connect to anything.
#include "host/engine/child_process.hpp"
#include "private_servers.hpp"

#include <gtest/gtest.h>
#include <QApplication>
#include <QTemporaryDir>

namespace tarvello::host::testing {
namespace {
std::unique_ptr<PrivateSessionBus> gBus;
std::unique_ptr<PrivatePulse> gPulse;
QString gBusProblem;
QString gPulseProblem;
}  // namespace
PrivateSessionBus* privateBus() {
    return gBus.get();
}
PrivatePulse* privatePulse() {
    return gPulse.get();
}
QString privateBusProblem() {
    return gBusProblem;
}
QString privatePulseProblem() {
    return gPulseProblem;
}
}  // namespace tarvello::host::testing

int main(int argc, char** argv) {
    using namespace tarvello::host::testing;
    tarvello::host::ignoreSigpipe();
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    QApplication app(argc, argv);
    gBus = PrivateSessionBus::start(&gBusProblem);
    gPulse = PrivatePulse::start(&gPulseProblem);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    gPulse.reset();
    gBus.reset();
    return status;
}
