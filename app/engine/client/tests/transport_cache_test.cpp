/*
 * Checks the transport cache against a fake engine host: reference counting, rebuilding for
 * another model pack, warm-ups and recovery after the engine exits, along with the prewarm tone
 * and the install tracker's keys. The rig's factory reads the process-wide active pack each time
 * it builds a transport, so tests switch packs with ModelConfig::setActive and then look at the
 * environment the host was started with. Hooks collect log events and metrics in the rig. The fake
 * clock stands still unless a test advances it, which is why elapsed times come out as 0.
 */
#include <gtest/gtest.h>
#include <QtEndian>

#include "engine/client/engine_errors.hpp"
#include "engine/client/event_channel_transport.hpp"
#include "engine/client/model_pack_environment.hpp"
#include "engine/client/prewarm_audio.hpp"
#include "engine/client/transport_cache.hpp"
#include "fake_engine_host.hpp"

namespace tarvello::app {
namespace {

using nlohmann::json;
using testing::FakeEngineHost;
using testing::pump;
using testing::settle;

// The calibration key is part of the phoneme revision, "wav2vec2.onnx:int8:cal-1" by default, so a
// test can change the revision while the pack id stays the same.
ModelConfig pack(const QString& id, const QString& calibration = "cal-1") {
    ModelConfig c;
    c.id = id;
    c.asr = {"whisper", "ggml-tiny", "tiny"};
    c.phoneme = {"onnx", "int8", "wav2vec2.onnx", calibration, {5}, 200};
    return c;
}

QHash<QString, QString> hashOf(const EnvironmentEntries& entries) {
    QHash<QString, QString> out;
    for (const auto& [k, v] : entries) out.insert(k, v);
    return out;
}

struct CacheRig {
    FakeEngineHost host;
    FakeClock clock;
    EngineState state;
    AppHealthNotifier health;
    MemoryPrefs prefs;
    std::vector<nlohmann::ordered_json> metrics;
    std::vector<QString> logged;
    int built = 0;
    // built is raised before the active pack is read, so it counts attempts. The two empty hooks
    // are the device tier and the revision, so metrics carry the default tier and revisions
    // derived from the active pack.
    TransportCache cache{
        [this] {
            ++built;
            return std::make_shared<EventChannelTransport>(
                TransportChannels{&host.appSide()},
                hashOf(ModelPackRuntimeEnvironment::forPack(ModelConfig::active())), state, clock);
        },
        state, health, clock,
        WarmupHooks{[this](const QString& e, const nlohmann::ordered_json&) { logged.push_back(e); },
                    [this](const QString&, const nlohmann::ordered_json& p) { metrics.push_back(p); },
                    {},
                    &prefs,
                    {}}};

    CacheRig() { ModelConfig::setActive(pack("pack-a")); }
    // Lets queued callbacks run while the members still exist, then clears the active pack, which
    // would otherwise leak into the next test.
    ~CacheRig() {
        pump();
        ModelConfig::setActive(std::nullopt);
    }
    // A fatal assertion in here leaves this helper, not the calling test, which goes on with its
    // next line.
    void ok(const QFuture<void>& f) {
        ASSERT_TRUE(settle(f));
        ASSERT_FALSE(failureOf(f)) << errorText(failureOf(f)).toStdString();
    }
};

TEST(TransportCacheCounting, AcquireReleaseTable) {
    CacheRig rig;
    std::shared_ptr<StreamTransport> a = rig.cache.acquire();
    std::shared_ptr<StreamTransport> b = rig.cache.acquire();
    EXPECT_EQ(a, b);
    rig.ok(a->start());
    // Recorded so that the empty stage map checked at the end proves that the last release cleared
    // it.
    rig.state.recordEngineWarmupStage("asr", WarmupModelStage::ready);

    struct Step {
        std::shared_ptr<StreamTransport> released;
        int count;
        bool cached;
        int stops;
    };
    const auto other = std::make_shared<EventChannelTransport>(
        TransportChannels{&rig.host.appSide()}, QHash<QString, QString>{}, rig.state, rig.clock);
    const Step steps[] = {
        {other, 2, true, 0},  // not the shared one: ignored
        {a, 1, true, 0},      // one holder left: the engine stays
        {a, 0, false, 1},     // the last release stops it
    };
    for (const Step& s : steps) {
        rig.ok(rig.cache.release(s.released));
        pump();
        EXPECT_EQ(rig.cache.referenceCount(), s.count);
        EXPECT_EQ(static_cast<bool>(rig.cache.shared()), s.cached);
        EXPECT_EQ(rig.host.stops, s.stops);
    }
    EXPECT_TRUE(rig.state.engineWarmupModelStages.value().isEmpty());
    EXPECT_NE(rig.cache.acquire(), a);  // a stopped transport is never reused
}

// prime swallows the factory's error and acquire lets it out. The count stays 0 because it is
// raised after a transport exists.
TEST(TransportCacheCounting, PrimeFailsQuietlyAcquireLoudly) {
    CacheRig rig;
    ModelConfig::setActive(std::nullopt);
    EXPECT_EQ(rig.cache.prime(), nullptr);
    EXPECT_THROW(rig.cache.acquire(), StateError);
    EXPECT_EQ(rig.cache.referenceCount(), 0);
}

// The old transport is dropped although its holder has not released it, so the count falls from 1
// to 0. Two builds are expected, one for the acquire and one for the priming after the switch. The
// primed transport is not running yet, so the test starts it to see the new environment.
TEST(TransportCacheReconfigure, ACompositionChangeRebuildsOnce) {
    CacheRig rig;
    std::shared_ptr<StreamTransport> first = rig.cache.acquire();
    rig.ok(first->start());
    EXPECT_EQ(rig.host.lastEnvironment.value("QUINDLE_MODEL_PACK_ID"), "pack-a");
    rig.state.engineWarmupState.set(EngineWarmupState::ready);
    rig.state.engineModelBundle.set(EngineModelBundle{});

    ModelConfig::setActive(pack("pack-b"));
    rig.ok(rig.cache.reconfigureForActiveModelPack(false));
    pump();
    EXPECT_EQ(rig.built, 2);
    EXPECT_EQ(rig.host.stops, 1);
    ASSERT_TRUE(rig.cache.shared());
    EXPECT_NE(rig.cache.shared(), first);
    EXPECT_EQ(rig.cache.referenceCount(), 0);
    EXPECT_EQ(rig.state.engineWarmupState.value(), EngineWarmupState::idle);
    EXPECT_FALSE(rig.state.engineModelBundle.value());  // the old engine's models are forgotten
    EXPECT_EQ(rig.health.current(), initialAppHealth());
    rig.ok(rig.cache.shared()->start());
    EXPECT_EQ(rig.host.lastEnvironment.value("QUINDLE_MODEL_PACK_ID"), "pack-b");
}

// Both calls join one run, so the five messages are sent once and the count is 1: the run's own
// acquire, which is kept. The third warmup names no target and is not timed, hence two metrics for
// three warm-up requests.
TEST(TransportCacheWarmup, BootWarmupRunsItsStepsAndKeepsTheEngine) {
    CacheRig rig;
    QFuture<void> a = rig.cache.warmupAtBoot();
    QFuture<void> b = rig.cache.warmupAtBoot();  // shares the run
    rig.ok(a);
    rig.ok(b);
    pump();
    EXPECT_EQ(rig.host.receivedOps(),
              (std::vector<QString>{"ping", "warmup", "warmup", "warmup", "analyze"}));
    EXPECT_EQ(rig.host.received[1]["chunk_id"], "__warmup_phoneme");
    EXPECT_EQ(rig.host.received[2]["warmup_target"], "asr");
    EXPECT_FALSE(rig.host.received[3].contains("warmup_target"));
    EXPECT_EQ(rig.host.received[4]["chunk_id"], "__prewarm_inference__");
    EXPECT_EQ(rig.host.received[4]["audio_b64"], PrewarmAudio::buildBase64().toStdString());
    EXPECT_EQ(rig.state.engineWarmupState.value(), EngineWarmupState::ready);
    EXPECT_EQ(rig.health.current(), readyAppHealth());
    EXPECT_EQ(rig.cache.referenceCount(), 1);
    EXPECT_EQ(rig.logged, (std::vector<QString>{"engine.warmup.start", "engine.warmup.ready"}));

    // A feature's acquire and release never stop the warmed engine.
    rig.ok(rig.cache.release(rig.cache.acquire()));
    EXPECT_EQ(rig.host.stops, 0);
    // Warm and running: nothing more is sent.
    rig.ok(rig.cache.warmupAtBoot());
    EXPECT_EQ(rig.host.received.size(), 5u);

    ASSERT_EQ(rig.metrics.size(), 2u);
    EXPECT_EQ(rig.metrics[0].dump(),
              R"({"model":"phoneme","model_revision":"wav2vec2.onnx:int8:cal-1","elapsed_ms":0,"ok":true,)"
              R"("install_first_warm":true,"warmup_run":"install_first","device_tier":"desktop"})");
    EXPECT_EQ(rig.metrics[1]["model_revision"], "tiny:ggml-tiny");
}

// The first two calls share the key for cal-1, so the second is a returning warm-up. cal-2 makes a
// new key and counts as a first install again, though the transport was not rebuilt.
TEST(TransportCacheWarmup, FirstSuccessPerRevision) {
    CacheRig rig;
    rig.ok(rig.cache.warmupDaemon("phoneme"));
    rig.ok(rig.cache.warmupDaemon("phoneme"));
    ModelConfig::setActive(pack("pack-a", "cal-2"));
    rig.ok(rig.cache.warmupDaemon("phoneme"));
    pump();
    ASSERT_EQ(rig.metrics.size(), 3u);
    EXPECT_EQ(rig.metrics[0]["warmup_run"], "install_first");
    EXPECT_EQ(rig.metrics[1]["warmup_run"], "returning");
    EXPECT_EQ(rig.metrics[2]["warmup_run"], "install_first");
    EXPECT_EQ(rig.state.engineWarmupState.value(),
              EngineWarmupState::idle);  // daemons leave the boot state alone
}

// The phoneme step is the first warm-up, so its failure keeps the later steps from being sent, and
// one metric is recorded.
TEST(TransportCacheWarmup, AnEngineErrorReplyFailsTheWarmup) {
    CacheRig rig;
    rig.host.engine = [](const json& r) {
        if (r["op"] == "warmup")
            return QStringList{QString::fromStdString(json{
                {"chunk_id", r["chunk_id"]}, {"error", {{"code", "warmup_failed"}, {"message", "no model"}}}}
                                                          .dump())};
        return testing::readyEngine(r);
    };
    QFuture<void> f = rig.cache.warmupAtBoot();
    ASSERT_TRUE(settle(f));
    const QString text = errorText(failureOf(f));
    EXPECT_EQ(text, "Engine warm-up of phoneme failed: EngineError(code: warmup_failed, message: no model)");
    pump();
    EXPECT_EQ(rig.state.engineWarmupState.value(), EngineWarmupState::failed);
    EXPECT_EQ(rig.state.engineWarmupDetail.value(), text);
    EXPECT_EQ(rig.health.value().health, AppHealth::error);
    EXPECT_EQ(rig.health.value().detail, text);
    EXPECT_FALSE(rig.cache.shared());  // invalidated
    EXPECT_EQ(rig.host.stops, 1);
    ASSERT_EQ(rig.metrics.size(), 1u);
    EXPECT_EQ(rig.metrics[0]["ok"], false);
    EXPECT_EQ(rig.metrics[0]["warmup_run"], "failed");
}

// The warm-up steps succeed here; the failure comes from the last step.
TEST(TransportCacheWarmup, APrewarmErrorFailsTheBootWarmup) {
    CacheRig rig;
    rig.host.engine = [](const json& r) {
        if (r["chunk_id"] == "__prewarm_inference__")
            return QStringList{QString::fromStdString(
                json{{"chunk_id", r["chunk_id"]}, {"error", {{"code", "analyze_failed"}, {"message", "x"}}}}
                    .dump())};
        return testing::readyEngine(r);
    };
    QFuture<void> f = rig.cache.warmupAtBoot();
    ASSERT_TRUE(settle(f));
    EXPECT_EQ(errorText(failureOf(f)),
              "Engine prewarm inference failed: EngineError(code: analyze_failed, message: x)");
}

// The engine answers the ping and then nothing, so the run hangs in its first warm-up. The old
// run's caller still gets a failure, but state and health keep the values set by the
// reconfiguration.
TEST(TransportCacheWarmup, AReconfigurationDetachesTheRunInFlight) {
    CacheRig rig;
    rig.host.engine = [](const json& r) {
        return r["op"] == "ping" ? testing::readyEngine(r) : QStringList{};
    };
    QFuture<void> boot = rig.cache.warmupAtBoot();
    pump();
    rig.ok(rig.cache.reconfigureForActiveModelPack(false));
    rig.clock.advance(kWarmupLimitMs);
    ASSERT_TRUE(settle(boot));
    EXPECT_TRUE(failureOf(boot));
    pump();
    EXPECT_EQ(rig.state.engineWarmupState.value(),
              EngineWarmupState::idle);  // the late failure does not land
    EXPECT_EQ(rig.health.current(), initialAppHealth());
}

TEST(TransportCacheEngineLoss, TheNextAcquireStartsAFreshEngine) {
    CacheRig rig;
    rig.ok(rig.cache.warmupAtBoot());
    pump();
    std::shared_ptr<StreamTransport> warmed = rig.cache.shared();

    // Losing the engine drops the transport and its count, but the warm-up state still says ready.
    // The boot warm-up therefore also has to check for a running transport, or it would return
    // without an engine.
    rig.host.exitEngine();
    pump();
    EXPECT_FALSE(rig.cache.shared());
    EXPECT_EQ(rig.cache.referenceCount(), 0);
    EXPECT_EQ(rig.state.engineStatePhase.value(), EngineStatePhase::error);

    // Not "already ready": the boot warm-up starts a new engine and succeeds.
    rig.ok(rig.cache.warmupAtBoot());
    EXPECT_EQ(rig.host.starts, 2);
    EXPECT_NE(rig.cache.shared(), warmed);
    EXPECT_TRUE(rig.cache.shared()->isRunning());
}

// 44 header bytes plus 127,680 bytes of 16-bit samples make 127,724; the size field at offset 4
// leaves out the first 8 bytes, giving 127,716. 127,680 / 2 is 63,840 samples, or 3.99 s at 16
// kHz.
TEST(PrewarmTone, CanonicalWavOfTheTone) {
    const QByteArray wav = PrewarmAudio::buildWav();
    EXPECT_EQ(wav.size(), 127'724);
    EXPECT_EQ(wav.left(4), "RIFF");
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 4), 127'716u);
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 40), 127'680u);
    EXPECT_EQ(qFromLittleEndian<qint16>(wav.constData() + 44), 0);
    // Sample 4 of 440 Hz at 16 kHz: sin(0.6912) * 327.67, truncated.
    EXPECT_EQ(qFromLittleEndian<qint16>(wav.constData() + 44 + 8), 208);
    EXPECT_EQ(PrewarmAudio::buildBase64(), wav.toBase64());
}

// The space, colon and slash are encoded while parentheses stay. Claiming the same pair twice
// succeeds once, and a claim whose flag can't be stored counts as not first.
TEST(WarmupInstallTracker, KeysAreEncodedComponents) {
    EXPECT_EQ(WarmupInstallTracker::keyFor("phoneme", "a b:c/d(e)"),
              "telemetry.engineWarmup.firstSuccess.v1.phoneme.a%20b%3Ac%2Fd(e)");
    MemoryPrefs prefs;
    EXPECT_TRUE(WarmupInstallTracker::claimFirstSuccess(prefs, "asr", "r"));
    EXPECT_FALSE(WarmupInstallTracker::claimFirstSuccess(prefs, "asr", "r"));
    prefs.failWrites = true;
    EXPECT_FALSE(WarmupInstallTracker::claimFirstSuccess(prefs, "asr", "other"));
}

}  // namespace
}  // namespace tarvello::app
