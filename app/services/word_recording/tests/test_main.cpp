#include "testsupport/data_home/scoped_data_home.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>

// Channel replies and future continuations run on the event loop the tests spin; the
// capture log writes into a folder of the run's own.
int main(int argc, char** argv) {
    // XDG_DATA_HOME gets its earlier value back before the folder goes: a line the capture
    // log writes as the program ends then cannot make the folder again.
    tarvello::testsupport::ScopedDataHome data;
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
