#pragma once
// Test support: the bundled language registry loaded once per test suite.

#include <gtest/gtest.h>

#include "data/language_registry.hpp"

namespace tarvello::app {

// Families, voices and inventories come from the bundled language registry.
class LoadedRegistry : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { LanguageRegistry::ensureLoaded().waitForFinished(); }
};

}  // namespace tarvello::app
