// Playback against a PulseAudio daemon of the test's own (a null sink), started before Qt
// Multimedia connects to anything.
#include "private_servers.hpp"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tarvello::host::testing {
namespace {
std::unique_ptr<PrivatePulse> gPulse;
QString gPulseProblem;
}  // namespace
PrivatePulse* privatePulse() {
    return gPulse.get();
}
QString privatePulseProblem() {
    return gPulseProblem;
}
PrivateSessionBus* privateBus() {
    return nullptr;
}
QString privateBusProblem() {
    return QStringLiteral("not started for these tests");
}
}  // namespace tarvello::host::testing

int main(int argc, char** argv) {
    using namespace tarvello::host::testing;
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    gPulse = PrivatePulse::start(&gPulseProblem);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    gPulse.reset();
    return status;
}
