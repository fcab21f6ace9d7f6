// The main of the takes against real peers without widgets (a word take, the live take, the
// phrase takes): a private PulseAudio is started before anything in the process talks to a
// sound server. Listed among a test's sources, not part of the helper library.
#include "host/engine/child_process.hpp"
#include "host/system/process_end.hpp"
#include "testsupport/e2e/private_servers.hpp"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    using namespace tarvello::host::testing;
    tarvello::host::ignoreSigpipe();
    const int status = [&] {
        QCoreApplication app(argc, argv);
        startPrivateServers(false);
        ::testing::InitGoogleTest(&argc, argv);
        const int result = RUN_ALL_TESTS();
        stopPrivateServers();
        return result;
    }();
    // As the host program ends: Qt Multimedia's own teardown at exit races its sound thread.
    tarvello::host::endHostProcess(status);
}
