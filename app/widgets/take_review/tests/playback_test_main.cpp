// Playback against a PulseAudio daemon of the test's own (a null sink), started before Qt
// Multimedia connects to anything.
#include "testsupport/e2e/private_servers.hpp"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    using namespace tarvello::host::testing;
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    startPrivateServers(false);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    stopPrivateServers();
    return status;
}
