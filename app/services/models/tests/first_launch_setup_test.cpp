#include <gtest/gtest.h>

#include "engine/client/engine_errors.hpp"
#include "services/models/first_launch_setup.hpp"
#include "services/models/tests/await.hpp"
#include "testsupport/wait/rest_wait.hpp"

namespace tarvello::app {
namespace {

using Kind = RuntimeModelKind;

// Scripted collaborators: downloads and warm-ups finish when the test says so.
struct SetupRig {
    bool present = false;
    bool isDefault = true;
    QMap<Kind, Completer<void>> downloads;
    QMap<QString, Completer<void>> daemons;
    Completer<void> boot;
    QStringList damaged;  // what the digest check after a failed warm-up finds and deletes
    QStringList calls;
    QList<QPair<QString, CaptureLogData>> events;
    Notifier<QMap<QString, WarmupModelStage>> stages;
    std::unique_ptr<RuntimeSpeechModelDownloadController> controller;
    std::unique_ptr<FirstLaunchSetup> setup;
    QList<FirstLaunchStatus> published;
    Subscription recording;

    SetupRig() {
        ModelDistributionConfig::install({});
        RuntimeSpeechModelManager::Options options;
        options.activePack = ModelConfig{};
        controller = std::make_unique<RuntimeSpeechModelDownloadController>(
            std::make_shared<RuntimeSpeechModelManager>(options));
        for (Kind k : {Kind::phoneme, Kind::asr}) downloads.insert(k, Completer<void>());
        for (const char* t : {"phoneme", "asr"}) daemons.insert(t, Completer<void>());
        FirstLaunchSetup::Collaborators c;
        c.hasAllModels = [this] {
            calls << "presence";
            return present;
        };
        c.warmupAtBoot = [this] {
            calls << "boot";
            return boot.future();
        };
        c.discardDamagedModels = [this] {
            calls << "discard damaged";
            if (!damaged.isEmpty()) present = false;
            return QtFuture::makeReadyFuture(std::exchange(damaged, {}));
        };
        c.controller = [this]() -> RuntimeSpeechModelDownloadController& { return *controller; };
        c.sampleProgress = [] { return FirstLaunchStatus{}; };
        c.downloadOne = [this](Kind k) {
            calls << "download " + runtimeModelKindName(k);
            return downloads[k].future();
        };
        c.warmupDaemon = [this](const QString& t) {
            calls << "warm " + t;
            return daemons[t].future();
        };
        c.activeIsDefault = [this] { return isDefault; };
        c.resetSelectionToDefault = [this] {
            calls << "reset";
            return doneFuture();
        };
        c.warmupStages = &stages;
        c.markHistoryCompleted = [this] { calls << "history"; };
        c.log = [this](const QString& e, const CaptureLogData& d) { events.append({e, d}); };
        setup = std::make_unique<FirstLaunchSetup>(std::move(c));
        recording = setup->status.listen([this](const FirstLaunchStatus& s) { published.append(s); });
    }
    ~SetupRig() { ModelDistributionConfig::reset(); }

    const FirstLaunchStatus& now() const { return setup->status.value(); }
    void pump() { test_wait::waitForRest(); }
    QVariant reportField(const QString& key) const {
        for (const auto& [event, data] : events)
            if (event == "first_launch.report")
                for (const auto& [k, v] : data)
                    if (k == key) return v;
        return QStringLiteral("<absent>");
    }
};

TEST(FirstLaunchSetup, PresentModelsAreOnlyWarmed) {
    SetupRig rig;
    rig.present = true;
    const auto run = rig.setup->start();
    rig.pump();
    EXPECT_EQ(rig.now().phase, FirstLaunchPhase::warming);
    EXPECT_TRUE(rig.now().modelsPresent);
    ASSERT_EQ(rig.now().models.size(), 2);
    EXPECT_TRUE(rig.now().models[0].starting);
    EXPECT_EQ(rig.now().models[0].kind, Kind::phoneme);
    rig.stages.set({{"asr", WarmupModelStage::ready}});
    EXPECT_TRUE(rig.now().models[1].ready);
    EXPECT_FALSE(rig.now().models[0].ready);

    rig.boot.complete();
    ASSERT_TRUE(testing::settle(run));
    EXPECT_EQ(rig.now(), FirstLaunchStatus::readyStatus());
    EXPECT_EQ(rig.calls, (QStringList{"presence", "boot", "history"}));
    EXPECT_EQ(rig.reportField("fresh_download"), false);
    EXPECT_FALSE(rig.reportField("download_ms").isValid());

    // Ready: start does nothing, retry runs again from idle.
    rig.calls.clear();
    ASSERT_TRUE(testing::settle(rig.setup->start()));
    EXPECT_TRUE(rig.calls.isEmpty());
    rig.published.clear();
    rig.boot = Completer<void>();
    const auto again = rig.setup->retry();
    rig.pump();
    EXPECT_EQ(rig.published.front().phase, FirstLaunchPhase::idle);
    EXPECT_EQ(rig.now().phase, FirstLaunchPhase::warming);
    rig.boot.complete();
    ASSERT_TRUE(testing::settle(again));
    EXPECT_EQ(rig.now().phase, FirstLaunchPhase::ready);
}

TEST(FirstLaunchSetup, MissingModelsDownloadThenWarmThenReady) {
    SetupRig rig;
    rig.isDefault = false;
    const auto run = rig.setup->start();
    rig.pump();
    EXPECT_EQ(rig.calls, (QStringList{"presence", "reset", "download phoneme", "download asr"}));
    EXPECT_EQ(rig.events.front().first, "first_launch.selection_reset_to_default");
    EXPECT_EQ(rig.now().phase, FirstLaunchPhase::downloading);
    EXPECT_FALSE(rig.now().modelsPresent);
    EXPECT_FALSE(rig.now().fraction);
    EXPECT_EQ(rig.now().bytesTotal, 0);

    // Retry while running shares the run and leaves the status.
    const FirstLaunchStatus before = rig.now();
    const auto shared = rig.setup->retry();
    EXPECT_EQ(rig.now(), before);

    rig.downloads[Kind::asr].complete();
    rig.pump();
    EXPECT_TRUE(rig.calls.contains("warm asr"));
    EXPECT_TRUE(rig.now().models[1].downloaded && rig.now().models[1].warming);
    EXPECT_EQ(rig.now().phase, FirstLaunchPhase::downloading);
    rig.downloads[Kind::phoneme].complete();
    rig.pump();
    EXPECT_EQ(rig.now().phase, FirstLaunchPhase::warming);
    EXPECT_TRUE(rig.now().modelsPresent);
    rig.stages.set({{"phoneme", WarmupModelStage::loading}});
    EXPECT_EQ(rig.now().models[0].stage, WarmupModelStage::loading);
    rig.daemons["asr"].complete();
    rig.daemons["phoneme"].complete();
    rig.pump();
    EXPECT_EQ(rig.calls.back(), "boot");
    rig.boot.complete();
    ASSERT_TRUE(testing::settle(run));
    ASSERT_TRUE(testing::settle(shared));
    EXPECT_EQ(rig.now().phase, FirstLaunchPhase::ready);
    EXPECT_EQ(rig.reportField("fresh_download"), true);
    EXPECT_TRUE(rig.reportField("download_ms").isValid());
}

// Only a download that could not reach its servers reads as offline; a warm-up that timed
// out (the transport's own ping) is a failure the gates show, whatever its text says.
TEST(FirstLaunchSetup, FailurePhases) {
    const auto network =
        std::make_exception_ptr(ArtifactDownloadException("Failed to download x: Host not found", true));
    const auto checksum =
        std::make_exception_ptr(ArtifactDownloadException("Checksum mismatch for a", false));
    const auto hung = std::make_exception_ptr(TimeoutException(
        "Ping \"__transport_ready__\" timed out: engine unreachable, connection refused", 90'000));
    struct Case {
        const char* name;
        bool present;
        std::function<void(SetupRig&)> act;
        FirstLaunchPhase phase;
        bool modelsPresent;
    };
    const Case cases[] = {
        {"phoneme offline while asr arrives", false,
         [&](SetupRig& r) {
             r.downloads[Kind::phoneme].fail(network);
             r.downloads[Kind::asr].complete();
             r.pump();
             EXPECT_TRUE(r.calls.contains("warm asr"));
             r.daemons["asr"].complete();
         },
         FirstLaunchPhase::offline, false},
        {"wrong digest", false,
         [&](SetupRig& r) {
             r.downloads[Kind::phoneme].fail(checksum);
             r.downloads[Kind::asr].complete();
             r.daemons["asr"].complete();
         },
         FirstLaunchPhase::failed, false},
        {"cancelled download", false,
         [&](SetupRig& r) {
             r.downloads[Kind::phoneme].fail(ArtifactDownloadCancelledException());
             r.downloads[Kind::asr].complete();
             r.daemons["asr"].complete();
         },
         FirstLaunchPhase::failed, false},
        {"sidecar warm-up hangs", false,
         [&](SetupRig& r) {
             r.downloads[Kind::phoneme].complete();
             r.downloads[Kind::asr].complete();
             r.pump();
             r.daemons["phoneme"].fail(hung);
             r.daemons["asr"].complete();
         },
         FirstLaunchPhase::failed, true},
        {"boot warm-up of present models hangs", true, [&](SetupRig& r) { r.boot.fail(hung); },
         FirstLaunchPhase::failed, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetupRig rig;
        rig.present = c.present;
        const auto run = rig.setup->start();
        rig.pump();
        c.act(rig);
        ASSERT_TRUE(testing::settle(run));
        EXPECT_EQ(rig.now().phase, c.phase);
        EXPECT_EQ(rig.now().modelsPresent, c.modelsPresent);
        EXPECT_TRUE(rig.now().models.isEmpty());
        EXPECT_TRUE(rig.now().error);
        EXPECT_FALSE(rig.calls.contains("boot") && !c.present);

        // Retry starts over from idle.
        rig.published.clear();
        rig.present = true;
        rig.boot = Completer<void>();
        const auto again = rig.setup->retry();
        rig.boot.complete();
        ASSERT_TRUE(testing::settle(again));
        EXPECT_EQ(rig.published.front().phase, FirstLaunchPhase::idle);
        EXPECT_EQ(rig.now().phase, FirstLaunchPhase::ready);
    }
}

// A model file of the right size with the wrong bytes passes the presence check (sizes only) and
// fails the warm-up, with an error that names the phoneme model's folder (it holds "espeak"). The
// set-up checks the digests then, and fetches the damaged file again as a missing one, with the
// set-up's own rows; it never reports a broken installation. Sound files fail as before.
TEST(FirstLaunchSetup, AModelFileWithTheWrongBytesIsFetchedAgainAfterTheWarmUpFails) {
    const auto unloadable = std::make_exception_ptr(
        std::runtime_error("phonemed: Load model from "
                           "/h/.cache/quindle/phoneme/wav2vec2-lv-60-espeak-cv-ft.onnx.fp16/model.onnx "
                           "failed:Protobuf parsing failed."));
    SetupRig rig;
    rig.present = true;
    rig.damaged = {"phoneme.wav2vec2-lv-60-espeak-cv-ft.onnx.fp16/model.onnx"};
    const auto run = rig.setup->start();
    rig.pump();
    Completer<void> firstBoot = std::exchange(rig.boot, Completer<void>());
    firstBoot.fail(unloadable);
    rig.pump();
    EXPECT_EQ(rig.now().phase, FirstLaunchPhase::downloading);
    EXPECT_FALSE(rig.now().modelsPresent) << "the provisioning screen shows the download";
    rig.downloads[Kind::phoneme].complete();
    rig.downloads[Kind::asr].complete();
    rig.pump();
    rig.daemons["phoneme"].complete();
    rig.daemons["asr"].complete();
    rig.pump();
    rig.boot.complete();
    ASSERT_TRUE(testing::settle(run));
    EXPECT_EQ(rig.now().phase, FirstLaunchPhase::ready);
    EXPECT_EQ(rig.calls.mid(0, 4), (QStringList{"presence", "boot", "discard damaged", "presence"}));
    EXPECT_TRUE(rig.calls.contains("download phoneme") && rig.calls.contains("download asr"));
    for (const FirstLaunchStatus& s : rig.published)
        EXPECT_NE(s.phase, FirstLaunchPhase::failed) << "no failure is ever shown";
    bool logged = false;
    for (const auto& [event, data] : rig.events)
        if (event == "first_launch.model_damaged")
            logged = data.contains(
                {QStringLiteral("files"),
                 QVariant(QStringList("phoneme.wav2vec2-lv-60-espeak-cv-ft.onnx.fp16/model.onnx"))});
    EXPECT_TRUE(logged);

    // Sound files: the warm-up's failure is the run's, with the models on disk.
    SetupRig sound;
    sound.present = true;
    const auto failing = sound.setup->start();
    sound.pump();
    sound.boot.fail(unloadable);
    ASSERT_TRUE(testing::settle(failing));
    EXPECT_EQ(sound.now().phase, FirstLaunchPhase::failed);
    EXPECT_TRUE(sound.now().modelsPresent);
    EXPECT_EQ(sound.calls, (QStringList{"presence", "boot", "discard damaged"}));
}

TEST(FirstLaunchSetup, UnexpectedErrorFailsWithoutModels) {
    FirstLaunchSetup::Collaborators c;
    c.hasAllModels = []() -> bool { throw StateError("ModelConfig not loaded"); };
    c.isOffline = isOfflineDownloadFailure;
    FirstLaunchSetup setup(std::move(c));
    ASSERT_TRUE(testing::settle(setup.start()));
    EXPECT_EQ(setup.status.value().phase, FirstLaunchPhase::failed);
    EXPECT_FALSE(setup.status.value().modelsPresent);
    EXPECT_EQ(setup.status.value().errorText(), "ModelConfig not loaded");
    EXPECT_EQ(setup.status.value().toString(), "FirstLaunchStatus(failed, fraction: null, kind: null)");
}

}  // namespace
}  // namespace tarvello::app
