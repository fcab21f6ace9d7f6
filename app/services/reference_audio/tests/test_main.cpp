#include <gtest/gtest.h>

#include <QCoreApplication>

#include "data/language_registry.hpp"

// Continuations run on the event loop; the settings store needs the language registry.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    tarvello::app::LanguageRegistry::ensureLoaded().waitForFinished();
    return RUN_ALL_TESTS();
}
