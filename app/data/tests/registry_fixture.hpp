#pragma once
// Test support: the bundled language registry loaded once per test process and a
// catalogue stand-in that shows each text's key.

#include <gtest/gtest.h>

#include <QHash>

#include "data/language_registry.hpp"
#include "data/text_keys.hpp"

namespace tarvello::app::testsupport {

// Loads the bundled languages file once for the test process.
inline void loadBundledRegistry() {
    LanguageRegistry::ensureLoaded().waitForFinished();
}

class RegistryTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { loadBundledRegistry(); }
};

// A catalogue stand-in: the key's name with its arguments, under a given locale name.
inline InterfaceTexts fakeTexts(const QString& localeName) {
    return {localeName, [](TextKey key, const QStringList& arguments) {
                QString text = QStringLiteral("<") + textKeyName(key) + QStringLiteral(">");
                for (const QString& argument : arguments) {
                    text += QLatin1Char(' ') + argument;
                }
                return text;
            }};
}

}  // namespace tarvello::app::testsupport
