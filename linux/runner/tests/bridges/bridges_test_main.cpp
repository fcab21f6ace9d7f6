// The bridge tests run against private servers started here, before Qt
// Multimedia or QtDBus connect to anything.
#include "host/engine/child_process.hpp"
#include "host/system/process_end.hpp"
#include "testsupport/e2e/private_servers.hpp"

#include <gtest/gtest.h>
#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    using namespace tarvello::host::testing;
    tarvello::host::ignoreSigpipe();
    const int status = [&] {
        QTemporaryDir data;
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        // The reminder timer tests write their units below this, never into the user's own folder.
        QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        QApplication app(argc, argv);
        startPrivateServers(true);
        ::testing::InitGoogleTest(&argc, argv);
        const int result = RUN_ALL_TESTS();
        stopPrivateServers();
        return result;
    }();
    // As the host program ends: Qt Multimedia's own teardown at exit races its sound thread.
    tarvello::host::endHostProcess(status);
}
