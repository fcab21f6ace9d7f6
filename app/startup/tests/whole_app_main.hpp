#pragma once

// The main of a whole-application test program: run as the host with "--host-run" (the
// launched side, followed by what `attach` returns), else the test side with the private
// servers up. Test-only code.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "startup/tests/whole_app_host.hpp"
#include "testsupport/e2e/private_servers.hpp"

namespace tarvello::app::wholeapp {

struct TestMainOptions {
    bool withBus = false;     // a private session bus beside the display and the sound server
    QString appLibrary = {};  // none: the App library of the build tree
};

inline int wholeAppTestMain(int argc, char** argv, const QString& buildRoot,
                            const std::function<std::shared_ptr<QObject>(QWidget*)>& attach,
                            const TestMainOptions& options = {}) {
    if (argc > 1 && qstrcmp(argv[1], "--host-run") == 0)
        return runHost(argc, argv, buildRoot, attach, options.appLibrary);
    host::ignoreSigpipe();
    QCoreApplication app(argc, argv);
    host::testing::startPrivateServers(options.withBus);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    host::testing::stopPrivateServers();
    return status;
}

}  // namespace tarvello::app::wholeapp
