#include <gtest/gtest.h>

#include <QCoreApplication>

#include "data/language_registry.hpp"

// The scheduler's continuations run on the event loop; the language registry is loaded once,
// as the start-up sequence does (workspace ids and the interface languages come from it).
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    tarvello::app::LanguageRegistry::ensureLoaded().waitForFinished();
    return RUN_ALL_TESTS();
}
