#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Shared opens and their continuations run on this thread's event loop, as on the UI thread.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
