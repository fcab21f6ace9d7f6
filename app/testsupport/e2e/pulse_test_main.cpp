// The main of the tests that play and record through Qt Multimedia against a PulseAudio
// daemon of their own (a null sink, a sine source), started before Qt Multimedia connects
// to anything. Listed among a test's sources, not part of the helper library.
#include "host/system/process_end.hpp"
#include "testsupport/e2e/private_servers.hpp"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    using namespace tarvello::host::testing;
    const int status = [&] {
        QTemporaryDir data;
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        startPrivateServers(false);
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        const int result = RUN_ALL_TESTS();
        stopPrivateServers();
        return result;
    }();
    // As the host program ends: Qt Multimedia's own teardown at exit races its sound thread.
    tarvello::host::endHostProcess(status);
}
