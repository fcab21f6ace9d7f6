#include <gtest/gtest.h>

#include <QCoreApplication>

// The reporter's network replies and the test server run on the event loop.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
