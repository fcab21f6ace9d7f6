#include <gtest/gtest.h>

#include "data/app_languages.hpp"
#include "data/language_display.hpp"
#include "data/language_registry.hpp"
#include "data/phoneme_inventory.hpp"
#include "data/target_accent.hpp"
#include "data/tests/registry_fixture.hpp"

using namespace tarvello::app;

// Runs in order: every case before the last one sees an empty registry.
TEST(UnloadedRegistry, MappingsFailWithTheStateErrorAndDisplayHelpersFallBack) {
    ASSERT_FALSE(LanguageRegistry::isLoaded());
    try {
        LanguageRegistry::instance();
        FAIL() << "instance() must fail before loading";
    } catch (const LanguageRegistryStateError& error) {
        const std::string message = error.what();
        EXPECT_EQ(
            message.rfind("LanguageRegistry not loaded. Call LanguageRegistry.ensureLoaded() in main()", 0),
            0u);
        EXPECT_TRUE(message.ends_with(" before using any target-language mapping."));
    }
    EXPECT_THROW(canonicalTargetLanguageCode(QStringLiteral("fr-FR")), LanguageRegistryStateError);
    EXPECT_THROW(targetLanguageShortCodeForAccent(QStringLiteral("fr-FR")), LanguageRegistryStateError);
    EXPECT_THROW(defaultAccentForLanguage(QStringLiteral("fr-FR")), LanguageRegistryStateError);
    EXPECT_THROW(targetAccentProfileFor(QStringLiteral("en-US"), std::nullopt), LanguageRegistryStateError);
    EXPECT_THROW(activePracticeLanguageOptions(), LanguageRegistryStateError);
    EXPECT_THROW(canonicalPhonemeInventoryFor(QStringLiteral("fr-FR")), LanguageRegistryStateError);
    EXPECT_EQ(activeNativeLanguageSelection(QStringLiteral(" Other ")), QStringLiteral("other"));

    EXPECT_EQ(LanguageRegistry::familyForCode(QStringLiteral("pt_BR")), QStringLiteral("pt"));
    EXPECT_EQ(languageFamilyForDisplay(QStringLiteral("pt_BR")), QStringLiteral("pt"));
    EXPECT_EQ(flagRegion(QStringLiteral("en-GB")), QStringLiteral("gb"));
    EXPECT_EQ(localizedLanguageShortLabel(testsupport::fakeTexts(QStringLiteral("en")), QStringLiteral("hu")),
              QStringLiteral("HU"));
}

TEST(UnloadedRegistry, AFailedLoadStoresNothing) {
    const QByteArray missingDisplayName = R"({"languages":[
        {"canonical":"en-US","stage":"supported","family":"en","espeak":"en-us","asr":"en","displayName":"English","defaultAccent":"ga","aliases":[]},
        {"canonical":"fr-FR","stage":"supported","family":"fr","espeak":"fr","asr":"fr","displayName":"French","defaultAccent":"standard","aliases":[]},
        {"canonical":"de-DE","stage":"supported","family":"de","espeak":"de","asr":"de","defaultAccent":"standard","aliases":[]}]})";
    auto loader = [&](const QString&) { return missingDisplayName; };
    EXPECT_THROW(LanguageRegistry::ensureLoaded(loader).waitForFinished(), LanguageRegistryParseError);
    EXPECT_THROW(LanguageRegistry::instance(), LanguageRegistryStateError);

    auto missingAsset = [](const QString& path) -> QByteArray {
        throw std::runtime_error("no " + path.toStdString());
    };
    EXPECT_THROW(LanguageRegistry::ensureLoaded(missingAsset).waitForFinished(), std::runtime_error);
    EXPECT_FALSE(LanguageRegistry::isLoaded());

    // A later call reads the asset again and succeeds.
    LanguageRegistry::ensureLoaded().waitForFinished();
    EXPECT_EQ(LanguageRegistry::instance().lookup(QStringLiteral("fr_fr"))->canonical,
              QStringLiteral("fr-FR"));
}
