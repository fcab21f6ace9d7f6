#pragma once

// The main of a whole-application test program: run as the host with "--host-run" (the
// launched side, followed by what `attach` returns), else the test side with the private
// servers up. Test-only code.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "startup/tests/whole_app_host.hpp"
#include "testsupport/e2e/private_servers.hpp"

namespace tarvello::app::wholeapp {

inline int wholeAppTestMain(int argc, char** argv, const QString& buildRoot,
                            const std::function<std::shared_ptr<QObject>(QWidget*)>& attach,
                            bool withBus = false) {
    if (argc > 1 && qstrcmp(argv[1], "--host-run") == 0) return runHost(argc, argv, buildRoot, attach);
    host::ignoreSigpipe();
    QCoreApplication app(argc, argv);
    host::testing::startPrivateServers(withBus);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    host::testing::stopPrivateServers();
    return status;
}

}  // namespace tarvello::app::wholeapp
