// The composition switch over a real settings store and real downloads from the local
// HTTP server; the engine restart and its warm-up are scripted here (the whole-app test
// restarts the real engine).
#include "screens/engine_settings/model_composition_switch.hpp"

#include "engine/client/async.hpp"
#include "screens/engine_settings/tests/engine_rig.hpp"

namespace tarvello::app {
namespace {

using namespace engine_test;

// What the scripted hooks record and answer. They hold it by reference, so it must outlive the
// change under test. The length of `calls` also tells the hooks which restart they are in.
struct Script {
    QStringList calls;
    std::function<QFuture<void>()> restart = [] { return doneFuture(); };
    EngineWarmupState afterRestart = EngineWarmupState::ready;
    QList<std::pair<QString, CaptureLogData>> logged;
};

class CompositionSwitch : public EngineRig {
  protected:
    // Starts from the live hooks and replaces only the restart, the warm-up queries and the log;
    // activation, storing, file checks and downloads stay real.
    ModelCompositionHooks hooks(Script& script) {
        ModelCompositionHooks h = ModelCompositionHooks::live(*store_);
        h.restartEngine = [&script] {
            // Built from the configuration active when the restart happens, so an entry such as
            // "restart:int8/large-v3-626mb" also proves that activation came before it.
            script.calls << QStringLiteral("restart:%1/%2")
                                .arg(ModelConfig::active().phoneme.precision,
                                     ModelConfig::active().asr.variant);
            return script.restart();
        };
        // The rollback's restart always warms.
        h.warmupState = [&script] {
            return script.calls.size() == 1 ? script.afterRestart : EngineWarmupState::ready;
        };
        h.warmupDetail = [] { return QStringLiteral("phoneme model timed out"); };
        h.log = [&script](const QString& event, const CaptureLogData& data) {
            script.logged << std::pair{event, data};
        };
        return h;
    }
    static QString field(const CaptureLogData& data, const char* key) {
        for (const auto& [k, v] : data)
            if (k == QLatin1String(key)) return v.toString();
        // An absent key gives an empty string, so a missing log field fails the comparison instead
        // of crashing the test.
        return {};
    }
};

TEST_F(CompositionSwitch, TheCompositionInEffectChangesNothing) {
    Script script;
    // Empty stored values count as the active configuration's.
    ASSERT_EQ(store_->phonemePrecision.value(), QString());
    // The pack id is the last thing the live persist hook writes, so counting its changes shows
    // whether anything was stored.
    int writes = 0;
    auto sub = store_->modelPackId.listen([&](const QString&) { ++writes; });
    await(selectModelComposition(*store_, QStringLiteral("large-v3-626mb"), QStringLiteral("fp16"),
                                 hooks(script)));
    await(selectPhonemeModelForSettings(*store_, QStringLiteral("fp16"), hooks(script)));
    // Gives work started by mistake time to show up before the checks that nothing happened.
    settle();
    EXPECT_TRUE(script.calls.isEmpty());
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(store_->phonemePrecision.value(), QString());
    EXPECT_TRUE(server_.requests().isEmpty());
}

TEST_F(CompositionSwitch, FilesOnDiskRestartOnceWithoutADownload) {
    putOnDisk("ph-int8");
    putOnDisk("asr-626");
    // Counted after the files are in place, so only requests made by the switch itself can change
    // the number.
    const int before = server_.requests().size();
    Script script;
    await(selectPhonemeModelForSettings(*store_, QStringLiteral("int8"), hooks(script)));
    EXPECT_EQ(script.calls, QStringList{"restart:int8/large-v3-626mb"});
    EXPECT_EQ(server_.requests().size(), before);
    EXPECT_EQ(store_->phonemePrecision.value(), "int8");
    // Only the precision was picked, but both halves are stored, so the variant that came from the
    // configuration is now written out.
    EXPECT_EQ(store_->asrVariant.value(), "large-v3-626mb");
    EXPECT_EQ(store_->modelPackId.value(), "TestInt8");
    EXPECT_TRUE(script.logged.isEmpty());
}

TEST_F(CompositionSwitch, MissingFilesOfBothKindsAreFetchedBeforeTheRestart) {
    Script script;
    await(selectAsrModelForSettings(*store_, QStringLiteral("large-v3-turbo"), hooks(script)));
    // The pick was for speech recognition, yet the phoneme file is fetched too, because both kinds
    // are checked on every change. The file of the previous variant is not part of the new
    // composition and stays absent.
    EXPECT_TRUE(onDisk("ph-fp16"));
    EXPECT_TRUE(onDisk("asr-turbo"));
    EXPECT_FALSE(onDisk("asr-626"));
    EXPECT_EQ(script.calls, QStringList{"restart:fp16/large-v3-turbo"});
    EXPECT_EQ(store_->asrVariant.value(), "large-v3-turbo");
}

// Every failure on the way puts the previous composition back, stores it, restarts the
// engine on it and logs what failed.
TEST_F(CompositionSwitch, AFailureRollsBackStoresAndRestartsAgain) {
    struct Case {
        const char* name;
        std::function<void(CompositionSwitch&, Script&)> arrange;
        // A failed download never reaches the new engine, so only the rollback restarts: 1. A
        // failed restart or warm-up adds its own attempt: 2.
        int restarts;
        const char* errPart;
    };
    const std::vector<Case> cases = {
        {"broken download",
         [](CompositionSwitch& t, Script&) {
             // Answers with status 200 but the wrong content, so the failure comes from the file
             // itself and not from the HTTP status.
             t.serve("ph-int8", testsupport::HttpRoute::answer(200, QByteArray(60'000, 'x')));
         },
         1, "ph-int8"},
        {"download refused",
         [](CompositionSwitch& t, Script&) { t.serve("ph-int8", testsupport::HttpRoute::answer(404, {})); },
         1, "404"},
        {"restart fails",
         [](CompositionSwitch& t, Script& s) {
             t.putOnDisk("ph-int8");
             s.restart = [&s] {
                 // The call is recorded before this runs, so a size of 1 means the first attempt.
                 // It fails, and the rollback's restart, at size 2, succeeds.
                 return s.calls.size() == 1 ? failedFuture<void>(std::make_exception_ptr(
                                                  std::runtime_error("engined exited")))
                                            : doneFuture();
             };
         },
         2, "engined exited"},
        {"warm-up fails",
         [](CompositionSwitch& t, Script& s) {
             t.putOnDisk("ph-int8");
             s.afterRestart = EngineWarmupState::failed;
         },
         2, "engine warmup failed for phoneme=\"int8\" asr=\"large-v3-626mb\": phoneme model timed out"},
    };
    // Keeps speech recognition out of the way: its file is present in every case, so only the
    // phoneme file or the engine can fail.
    putOnDisk("asr-626");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one store, one download controller and one server. Each therefore starts
        // again from the fp16 composition, without the int8 file or its earlier download state,
        // and with a good route that `arrange` may then replace.
        ModelConfigs::activateComposition(QStringLiteral("large-v3-626mb"), QStringLiteral("fp16"));
        await(store_->setPhonemePrecision(QStringLiteral("fp16")));
        await(store_->setAsrVariant(QStringLiteral("large-v3-626mb")));
        await(store_->setModelPackId(QStringLiteral("QuindleStandardV1")));
        await(downloads().manager().remove(artifactOf("ph-int8")));
        downloads().clear(QStringLiteral("ph-int8"));
        serve("ph-int8", testsupport::HttpRoute::answer(200, body("ph-int8")));
        Script script;
        c.arrange(*this, script);
        await(selectPhonemeModelForSettings(*store_, QStringLiteral("int8"), hooks(script)));
        EXPECT_EQ(store_->phonemePrecision.value(), "fp16");
        EXPECT_EQ(store_->asrVariant.value(), "large-v3-626mb");
        EXPECT_EQ(store_->modelPackId.value(), "QuindleStandardV1");
        // Checked besides the stored values, because the store and the active configuration are
        // put back in separate steps.
        EXPECT_EQ(ModelConfig::active().phoneme.precision, "fp16");
        // The last restart brings the engine back on the previous models.
        EXPECT_EQ(script.calls.size(), c.restarts);
        if (!script.calls.isEmpty()) {
            EXPECT_EQ(script.calls.last(), "restart:fp16/large-v3-626mb");
        }
        // Exactly one entry also shows that the rollback's own restart logged no failure. As an
        // assertion it stops the test before the element accesses below.
        ASSERT_EQ(script.logged.size(), 1);
        EXPECT_EQ(script.logged[0].first, "settings.model_composition.change.failed");
        // The log carries the precision that was tried, while the store is back on "fp16".
        EXPECT_EQ(field(script.logged[0].second, "phoneme"), "int8");
        EXPECT_EQ(field(script.logged[0].second, "asr"), "large-v3-626mb");
        EXPECT_TRUE(field(script.logged[0].second, "err").contains(QLatin1String(c.errPart)))
            << field(script.logged[0].second, "err").toStdString();
    }
}

TEST_F(CompositionSwitch, ACancelledDownloadRollsBack) {
    testsupport::HttpRoute slow = testsupport::HttpRoute::answer(200, body("ph-int8"));
    // Small delayed chunks keep the download running long enough to be cancelled midway.
    slow.chunkBytes = 1024;
    slow.chunkDelayMs = 20;
    serve("ph-int8", slow);
    Script script;
    // Not awaited yet: the cancel has to arrive while the change is still waiting for its
    // download.
    auto done = selectPhonemeModelForSettings(*store_, QStringLiteral("int8"), hooks(script));
    ASSERT_TRUE(waitFor([&] { return downloads().isRunning(QStringLiteral("ph-int8")); }));
    downloads().cancel(QStringLiteral("ph-int8"));
    await(done);
    EXPECT_EQ(ModelConfig::active().phoneme.precision, "fp16");
    // Nothing was stored for the precision before, yet "fp16" is stored now: the rollback writes
    // the effective value it noted at the start, not the empty one.
    EXPECT_EQ(store_->phonemePrecision.value(), "fp16");
    ASSERT_EQ(script.logged.size(), 1);
    // The single restart is the rollback's. The speech-recognition file was never asked for,
    // because the chain stopped at the phoneme file.
    EXPECT_EQ(script.calls, QStringList{"restart:fp16/large-v3-626mb"});
}

TEST_F(CompositionSwitch, QuickPicksApplyInOrderOneAfterTheOther) {
    putOnDisk("ph-int8");
    putOnDisk("asr-626");
    putOnDisk("asr-turbo");
    Script script;
    Completer<void> firstRestart;
    // The first restart stays pending until the test completes it, which holds the first change
    // open while the second is queued; later restarts finish at once.
    script.restart = [&] { return script.calls.size() == 1 ? firstRestart.future() : doneFuture(); };
    auto h = hooks(script);
    h.warmupState = [] { return EngineWarmupState::ready; };
    auto first = queueModelComposition([&] { return selectPhonemeModelForSettings(*store_, "int8", h); });
    auto second =
        queueModelComposition([&] { return selectAsrModelForSettings(*store_, "large-v3-turbo", h); });
    ASSERT_TRUE(waitFor([&] { return !script.calls.isEmpty(); }));
    // Waits a little longer so that a second change starting too early would be seen.
    settle(100);
    // The second waits for the first's restart.
    EXPECT_EQ(script.calls, QStringList{"restart:int8/large-v3-626mb"});
    EXPECT_EQ(store_->asrVariant.value(), "large-v3-626mb");
    firstRestart.complete();
    // Waiting for the second is enough, since it cannot start before the first has ended.
    await(second);
    EXPECT_TRUE(first.isFinished());
    // The second entry has int8 because the step reads the stored precision when it runs. Read at
    // queueing time, it would have been fp16 and undone the first pick.
    EXPECT_EQ(script.calls, (QStringList{"restart:int8/large-v3-626mb", "restart:int8/large-v3-turbo"}));
    EXPECT_EQ(store_->phonemePrecision.value(), "int8");
    EXPECT_EQ(store_->asrVariant.value(), "large-v3-turbo");
}

}  // namespace
}  // namespace tarvello::app
