// Widget and channel tests need an application object and its event loop.
#include "host/engine/child_process.hpp"

#include <gtest/gtest.h>
#include <QApplication>

int main(int argc, char** argv) {
    tarvello::host::ignoreSigpipe();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
