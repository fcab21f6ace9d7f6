#include <gtest/gtest.h>

#include "services/models/tts_model_catalog.hpp"

namespace tarvello::app {
namespace {

TEST(TtsModelCatalog, LocaleKeysAndVoices) {
    EXPECT_EQ(TtsModelCatalog::normalizeLocale(QString(" EN_us ")), "en-us");
    EXPECT_EQ(TtsModelCatalog::normalizeLocale(std::nullopt), "");
    EXPECT_EQ(TtsModelCatalog::primaryLanguage("pt_BR"), "pt");
    const std::pair<QString, std::optional<QString>> keys[] = {{"no", "nb-no"}, {"NO-no", "nb-no"},
                                                               {"pt", "pt-pt"}, {"pt-BR", "pt-br"},
                                                               {"ja", "ja"},    {"  ", std::nullopt}};
    for (const auto& [locale, key] : keys)
        EXPECT_EQ(TtsModelCatalog::piperLocaleKey(locale), key) << locale.toStdString();
    EXPECT_EQ(TtsModelCatalog::piperArtifactIdForLocale("en"), "tts.piper.en-us-lessac-medium");
    EXPECT_FALSE(TtsModelCatalog::piperArtifactIdForLocale("ja"));
    EXPECT_EQ(TtsModelCatalog::piperVoiceLabelForLocale("zh"), "Mandarin Chinese");
    EXPECT_EQ(TtsModelCatalog::options().size(), 3);
    EXPECT_EQ(TtsModelCatalog::options()[2].locales.size(), 25);
}

TEST(TtsModelCatalog, ModelChoiceForALocale) {
    for (const char* systemId : {"", " automatic ", "apple.avspeech", "windows.speech", "unknown"})
        EXPECT_EQ(TtsModelCatalog::byId(systemId).id, "automatic") << systemId;
    EXPECT_EQ(TtsModelCatalog::byId("supertonic").artifactId, "tts.supertonic.3");
    const std::tuple<QString, QString, QString> cases[] = {
        {"kokoro", "ja-JP", "kokoro"}, {"kokoro", "de-DE", "automatic"}, {"piper", "de", "piper"},
        {"piper", "ja", "automatic"},  {"automatic", "en", "automatic"}, {"supertonic", "fr", "supertonic"},
    };
    for (const auto& [model, locale, expected] : cases)
        EXPECT_EQ(TtsModelCatalog::resolveModelIdForLocale(model, locale), expected)
            << model.toStdString() << " " << locale.toStdString();
}

TEST(TtsModelCatalog, ReadingRouteWithoutAProfileIsSystem) {
    const auto system = TtsModelCatalog::readingVoiceRouteForLocale("fr-FR", ReadingVoiceMode::system);
    EXPECT_EQ(system.mode, ReadingVoiceMode::system);
    EXPECT_EQ(system.profile.id, "voice.system");
    // No registry or catalogue loaded: the system profile in enhanced mode, a system route.
    const auto enhanced = TtsModelCatalog::readingVoiceRouteForLocale("fr-FR", ReadingVoiceMode::enhanced);
    EXPECT_EQ(enhanced.mode, ReadingVoiceMode::enhanced);
    EXPECT_TRUE(enhanced.isSystem());
}

}  // namespace
}  // namespace tarvello::app
