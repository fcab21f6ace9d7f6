// First launch against the real engine: the two recognition models are missing, arrive
// from a local HTTP server with their real digests, each recogniser is warmed through the
// real transport (the host's stream handler and `engined --stream` with the project's
// scripted recogniser stand-ins), then the whole engine; a second launch only warms.
#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "engine/client/event_channel_transport.hpp"
#include "engine/client/transport_cache.hpp"
#include "services/models/first_launch_setup.hpp"
#include "testsupport/e2e/engined_process.hpp"
#include "testsupport/e2e/spin.hpp"
#include "testsupport/local_http_server.hpp"

namespace tarvello::app {
namespace {

using nlohmann::json;

bool settleReal(const QFuture<void>& future) {
    return e2e::settle(future, 120'000);
}

QString sha(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

TEST(FirstLaunchEndToEnd, DownloadsWarmsThroughTheEngineThenOnlyWarms) {
    ASSERT_FALSE(e2e::EnginedProcess::program().isEmpty());
    ASSERT_FALSE(e2e::EnginedProcess::standInsDir().isEmpty());

    QTemporaryDir home;
    testsupport::LocalHttpServer server;
    ASSERT_TRUE(server.listen());
    const QByteArray onnx(120'000, 'o'), vocab("{\"vocab\":[\"<pad>\",\"a\"]}"), ggml(250'000, 'g');
    server.setRoute("/t/phoneme/resolve/v1/model.onnx", testsupport::HttpRoute::answer(200, onnx));
    server.setRoute("/t/phoneme/resolve/v1/vocab.json", testsupport::HttpRoute::answer(200, vocab));
    server.setRoute("/t/whisper/resolve/v1/base/ggml-model.bin", testsupport::HttpRoute::answer(404, "no"));
    server.setRoute("/mirror/asr/base/ggml-model.bin", testsupport::HttpRoute::answer(200, ggml));

    const json manifest = {
        {"baseUrl", server.url("/mirror").toStdString()},
        {"artifacts",
         {{{"id", "phoneme.int8"},
           {"kind", "phoneme"},
           {"format", "onnx"},
           {"variant", "int8"},
           {"catalogBundleName", "bundle.int8"},
           {"cacheRoot", "~/.cache/quindle/phoneme"},
           {"cacheBundleDir", "bundle.int8"},
           {"hfRepo", "t/phoneme"},
           {"hfRevision", "v1"},
           {"files",
            {{{"path", "model.onnx"}, {"bytes", onnx.size()}, {"sha256", sha(onnx).toStdString()}},
             {{"path", "vocab.json"}, {"bytes", vocab.size()}, {"sha256", sha(vocab).toStdString()}}}}},
          {{"id", "asr.base"},
           {"kind", "asr"},
           {"format", "lisnor"},
           {"variant", "large-v3-626mb"},
           {"catalogBundleName", "openai_whisper-large-v3-v20240930_626MB"},
           {"hfRepo", "t/whisper"},
           {"hfHubCacheRepo", "t/whisper"},
           {"bundleSubdir", "base"},
           {"hfRevision", "v1"},
           {"s3Prefix", "asr/base"},
           {"files",
            {{{"path", "ggml-model.bin"}, {"bytes", ggml.size()}, {"sha256", sha(ggml).toStdString()}}}}}}}};
    ModelDistributionConfig::install(
        ModelDistributionConfig::parse(QByteArray::fromStdString(manifest.dump())));
    registerModelAssets();
    ASSERT_TRUE(settleReal(ModelConfigs::ensureLoaded()));

    RuntimeSpeechModelManager::Options options;
    options.source = std::make_shared<DownloadedModelSource>(
        QHash<QString, QString>{{"HOME", home.path()}, {"HF_HUB_CACHE", home.filePath("hub")}});
    options.http.hubOrigin = server.url("");
    RuntimeSpeechModelDownloadController::setInstance(std::make_unique<RuntimeSpeechModelDownloadController>(
        std::make_shared<RuntimeSpeechModelManager>(std::move(options))));

    e2e::EnginedProcess engine;
    EngineState& state = EngineState::instance();
    AppHealthNotifier health;
    int built = 0;
    TransportCache::install(std::make_unique<TransportCache>(
        [&] {
            ++built;
            // The active composition's environment, as the App starts the engine with it.
            QHash<QString, QString> environment = e2e::EnginedProcess::standInEnvironment();
            for (const auto& [key, value] : ModelPackRuntimeEnvironment::forPack(
                     ModelConfig::active(), ModelArtifactLookup::loaded(), [&](const char* name) {
                         return QString::fromLatin1(name) == "HOME" ? home.path() : QString();
                     }))
                environment.insert(key, value);
            return std::make_shared<EventChannelTransport>(TransportChannels{&engine.app()}, environment,
                                                           state);
        },
        state, health, Clock::system()));

    {
        FirstLaunchSetup setup(FirstLaunchSetup::defaultCollaborators(nullptr));
        QList<FirstLaunchPhase> phases;
        auto recording = setup.status.listen([&](const FirstLaunchStatus& s) {
            if (phases.isEmpty() || phases.back() != s.phase) phases.append(s.phase);
        });
        ASSERT_TRUE(settleReal(setup.start()));
        EXPECT_EQ(setup.status.value().phase, FirstLaunchPhase::ready)
            << setup.status.value().errorText().toStdString();
        EXPECT_EQ(phases, (QList<FirstLaunchPhase>{FirstLaunchPhase::downloading, FirstLaunchPhase::warming,
                                                   FirstLaunchPhase::ready}));
        EXPECT_TRUE(ArtifactModelDownloadService::verifyNow(
            *ModelDistributionConfig::loaded().byId("asr.base"),
            home.filePath("hub") + "/models--t--whisper/snapshots/runtime-download/base"));
        EXPECT_EQ(server.requestsFor("/mirror/asr/base/ggml-model.bin").size(), 1);
        EXPECT_EQ(state.engineWarmupState.value(), EngineWarmupState::ready);
        EXPECT_EQ(built, 1);
    }
    {
        // The next launch finds both models and only warms the (already running) engine.
        server.clearRequests();
        FirstLaunchSetup setup(FirstLaunchSetup::defaultCollaborators(nullptr));
        QList<FirstLaunchPhase> phases;
        auto recording = setup.status.listen([&](const FirstLaunchStatus& s) {
            if (phases.isEmpty() || phases.back() != s.phase) phases.append(s.phase);
        });
        ASSERT_TRUE(settleReal(setup.start()));
        EXPECT_EQ(phases, (QList<FirstLaunchPhase>{FirstLaunchPhase::warming, FirstLaunchPhase::ready}));
        EXPECT_TRUE(server.requests().isEmpty());
    }

    ASSERT_TRUE(settleReal(TransportCache::instance().invalidateActive()));
    TransportCache::install(nullptr);
    RuntimeSpeechModelDownloadController::setInstance(nullptr);
    ModelDistributionConfig::reset();
    ModelConfigs::reset();
}

}  // namespace
}  // namespace tarvello::app
