// The live take against real peers: a private PulseAudio is started before anything in
// the process talks to a sound server.
#include "../../../../../linux/runner/tests/bridges/private_servers.hpp"
#include "host/engine/child_process.hpp"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace tarvello::host::testing {
namespace {
std::unique_ptr<PrivatePulse> gPulse;
QString gPulseProblem;
}  // namespace
PrivateSessionBus* privateBus() {
    return nullptr;
}
PrivatePulse* privatePulse() {
    return gPulse.get();
}
QString privateBusProblem() {
    return QStringLiteral("not started by these tests");
}
QString privatePulseProblem() {
    return gPulseProblem;
}
}  // namespace tarvello::host::testing

int main(int argc, char** argv) {
    using namespace tarvello::host::testing;
    tarvello::host::ignoreSigpipe();
    QCoreApplication app(argc, argv);
    gPulse = PrivatePulse::start(&gPulseProblem);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    gPulse.reset();
    return status;
}
