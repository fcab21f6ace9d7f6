// The reading voice of every target language as the shipped assets give it (the language
// table, the model catalogue's voice profiles, the distribution manifest), and where the
// synthesizer finds a downloaded voice.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include "data/language_registry.hpp"
#include "services/models/model_catalog.hpp"
#include "services/models/model_distribution.hpp"
#include "services/models/runtime_speech_models.hpp"
#include "services/reference_audio/native_synthesizer.hpp"
#include "services/reference_audio/reading_speech_service.hpp"

namespace tarvello::app {
namespace {

// The shipped catalogue and manifest for one test; the other tests of the program read
// without them.
class ShippedVoices : public ::testing::Test {
  protected:
    void SetUp() override {
        ModelConfigs::ensureLoaded().waitForFinished();
        ModelDistributionConfig::reset();
        ModelDistributionConfig::ensureLoaded().waitForFinished();
        ASSERT_NE(ModelConfigs::loaded(), nullptr);
    }
    void TearDown() override {
        ModelConfigs::reset();
        ModelDistributionConfig::reset();
    }
};

TEST_F(ShippedVoices, EveryTargetLanguageReadsWithItsNeuralVoiceOrTheSystemVoice) {
    // The voice each target language reads with in the enhanced mode; none: the system voice,
    // as no neural voice speaks it (Cantonese is not what the Mandarin voice speaks).
    const QHash<QString, const char*> expected{
        {"en-US", "tts.piper.en-us-lessac-medium"},
        {"en-GB", "tts.piper.en-gb-cori-medium"},
        {"en-AU", "tts.piper.en-us-lessac-medium"},
        {"fr-FR", "tts.piper.fr-fr-siwis-medium"},
        {"ru-RU", "tts.piper.ru-ru-irina-medium"},
        {"es-ES", "tts.piper.es-es-sharvard-medium"},
        {"es-MX", "tts.piper.es-es-sharvard-medium"},
        {"lt-LT", nullptr},
        {"nl-NL", "tts.piper.nl-nl-mls-medium"},
        {"de-DE", "tts.piper.de-de-thorsten-medium"},
        {"de-AT", "tts.piper.de-de-thorsten-medium"},
        {"it-IT", "tts.piper.it-it-riccardo-x-low"},
        {"pt-PT", "tts.piper.pt-pt-tugao-medium"},
        {"pt-BR", "tts.piper.pt-br-faber-medium"},
        {"tr-TR", "tts.piper.tr-tr-dfki-medium"},
        {"ar-SA", nullptr},
        {"ar-EG", nullptr},
        {"ja-JP", nullptr},
        {"ko-KR", nullptr},
        {"zh-CN", "tts.piper.zh-cn-huayan-medium"},
        {"zh-TW", "tts.piper.zh-cn-huayan-medium"},
        {"zh-HK", nullptr},
        {"pl-PL", "tts.piper.pl-pl-darkman-medium"},
        {"ro-RO", "tts.piper.ro-ro-mihai-medium"},
        {"hu-HU", "tts.piper.hu-hu-anna-medium"},
        {"cs-CZ", "tts.piper.cs-cz-jirka-medium"},
        {"fi-FI", "tts.piper.fi-fi-harri-medium"},
        {"hr-HR", nullptr},
        {"sk-SK", "tts.piper.sk-sk-lili-medium"},
        {"sl-SI", "tts.piper.sl-si-artur-medium"},
        {"et-EE", nullptr},
        {"da-DK", "tts.piper.da-dk-talesyntese-medium"},
        {"el-GR", "tts.piper.el-gr-rapunzelina-medium"},
        {"lv-LV", "tts.piper.lv-lv-aivars-medium"},
        {"nb-NO", "tts.piper.nb-no-talesyntese-medium"},
        {"sv-SE", "tts.piper.sv-se-nst-medium"},
        {"uk-UA", "tts.piper.uk-ua-ukrainian-tts-medium"},
    };
    const RuntimeSpeechModelManager manager;
    int seen = 0;
    for (const LanguageEntry& language : LanguageRegistry::instance().entries) {
        const QString code = language.canonical;
        SCOPED_TRACE(code.toStdString());
        ASSERT_TRUE(expected.contains(code)) << "a target language without an expected reading voice";
        ++seen;
        // The system mode always reads with the system voice.
        EXPECT_TRUE(TtsModelCatalog::readingVoiceRouteForLocale(code, ReadingVoiceMode::system).isSystem());
        const ReadingVoiceProfileRoute route =
            TtsModelCatalog::readingVoiceRouteForLocale(code, ReadingVoiceMode::enhanced);
        const ReadingVoiceRoute reading = TtsExampleRouting::catalogueRoute(code, ReadingVoiceMode::enhanced);
        const std::optional<RuntimeModelArtifact> artifact = manager.ttsArtifactForProfile(route.profile);
        if (const char* voice = expected.value(code)) {
            EXPECT_FALSE(route.isSystem());
            EXPECT_EQ(route.profile.backend, "piper");
            EXPECT_EQ(route.profile.artifactId, QString::fromLatin1(voice));
            EXPECT_FALSE(reading.system);
            EXPECT_EQ(reading.backend, "piper");
            // The manifest holds the voice, with the files the engine loads.
            ASSERT_TRUE(artifact.has_value());
            EXPECT_EQ(artifact->kind, RuntimeModelKind::tts);
            QStringList files;
            for (const RuntimeModelFile& f : artifact->files) files << f.path;
            ASSERT_EQ(files.size(), 2) << files.join(u' ').toStdString();
            EXPECT_EQ(files[1], files[0] + QStringLiteral(".json"));
        } else {
            EXPECT_TRUE(route.isSystem());
            EXPECT_EQ(route.profile.id, "voice.system");
            EXPECT_TRUE(reading.system);
            EXPECT_FALSE(artifact.has_value());
        }
    }
    EXPECT_EQ(seen, expected.size());
}

TEST_F(ShippedVoices, TheSynthesizerFindsADownloadedVoiceOnlyOnceItIsOnDisk) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    auto manager = std::make_shared<RuntimeSpeechModelManager>(RuntimeSpeechModelManager::Options{
        .source = std::make_shared<DownloadedModelSource>(QHash<QString, QString>{{"HOME", home.path()}})});
    const TtsArtifactLookup lookup = downloadedVoiceLookup(manager);
    const auto artifact = ModelDistributionConfig::loaded().byId("tts.piper.es-es-sharvard-medium");
    ASSERT_TRUE(artifact.has_value());
    // Not downloaded: no folder, the engine reads with the system voice.
    EXPECT_FALSE(lookup("piper", "es-MX").has_value());
    const QDir dir(manager->artifactDir(*artifact));
    ASSERT_TRUE(dir.mkpath("."));
    for (const RuntimeModelFile& f : artifact->files) {
        QFile out(dir.filePath(f.path));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("voice");
    }
    // Mexican Spanish reads with the Spanish voice its language names (the voice table has no
    // es-mx row), Spain's Spanish too; the voice is sent with its content version.
    for (const char* locale : {"es-MX", "es-ES"}) {
        const auto choice = lookup("piper", locale);
        ASSERT_TRUE(choice.has_value()) << locale;
        EXPECT_EQ(choice->folder, dir.path());
        EXPECT_EQ(choice->key, artifact->id + "@" + artifact->contentVersion());
    }
    // Another model's voice is its own, and not on disk.
    EXPECT_FALSE(lookup("kokoro", "es-ES").has_value());
    EXPECT_FALSE(lookup("piper", "ja-JP").has_value());
}

}  // namespace
}  // namespace tarvello::app
