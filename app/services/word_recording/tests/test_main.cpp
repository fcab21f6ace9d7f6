#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

// Channel replies and future continuations run on the event loop the tests spin; the
// capture log writes into a folder of the run's own.
int main(int argc, char** argv) {
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
