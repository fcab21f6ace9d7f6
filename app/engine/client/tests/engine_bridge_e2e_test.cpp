// The App's engine bridge over the real channel layer, the host's stream handler and
// the real `engined --stream`, with the project's scripted recogniser stand-ins: start,
// ping, warm-up, a whole-file analysis of a spoken WAV, a live session of three chunks,
// then the engine's death and a fresh engine on the next acquire.
#include <gtest/gtest.h>
#include <sys/types.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>

#include "engine/client/engine_errors.hpp"
#include "testsupport/e2e/engine_bridge.hpp"
#include "testsupport/e2e/speech_wav.hpp"
#include "testsupport/e2e/spin.hpp"

namespace tarvello::app {
namespace {

template <typename T>
void expectOk(const QFuture<T>& future, const char* what) {
    ASSERT_TRUE(e2e::settle(future, 90'000)) << what << " did not finish";
    ASSERT_FALSE(failureOf(future)) << what << ": " << errorText(failureOf(future)).toStdString();
}

bool spinUntil(const std::function<bool()>& done) {
    return e2e::spinUntil(done, 20'000);
}

// The engined processes this test's host started (its own children, by parent id).
std::vector<pid_t> enginedChildren() {
    std::vector<pid_t> out;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const pid_t pid = entry.toInt(&numeric);
        if (!numeric) continue;
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromUtf8(stat.readAll());
        const qsizetype close = text.lastIndexOf(')');
        const QString name = text.mid(text.indexOf('(') + 1, close - text.indexOf('(') - 1);
        const QStringList rest = text.mid(close + 2).split(' ');
        if (rest.size() > 1 && rest[1] == self && name == "engined") out.push_back(pid);
    }
    return out;
}

StreamRequest liveChunk(const QByteArray& wav, int index) {
    StreamRequest r;
    r.chunkId = QStringLiteral("live_%1").arg(index);
    r.op = "analyze";
    r.audioB64 = wav.toBase64();
    r.audioOffsetMs = index * 1500;
    r.targetText = "hello world";
    r.isFinal = index == 2;
    r.liveContext = nlohmann::json{{"session", "e2e"}, {"window_start", 0}};
    return r;
}

TEST(EngineBridgeEndToEnd, StartWarmAnalyseStreamCrashAndRecover) {
    ASSERT_FALSE(e2e::EnginedProcess::program().isEmpty());
    ASSERT_FALSE(e2e::EnginedProcess::standInsDir().isEmpty());

    QTemporaryDir dir;
    const QString spoken = dir.filePath("hello.wav");
    ASSERT_EQ(e2e::writeSpeechWav(spoken, "hello world"), 0);
    QFile spokenFile(spoken);
    ASSERT_TRUE(spokenFile.open(QIODevice::ReadOnly));
    const QByteArray spokenWav = spokenFile.readAll();

    e2e::EnginedProcess engine;
    e2e::EngineBridge bridge(engine);
    EngineState& state = bridge.state;
    AppHealthNotifier& health = bridge.health;
    TransportCache& cache = bridge.cache;
    SidecarClient& client = *bridge.client;
    Subscription healthBinding = bindEngineStateToAppHealth(state, health);

    // Start, readiness ping, per-recogniser and full warm-up, and the prewarm tone.
    expectOk(cache.warmupAtBoot(), "boot warm-up");
    EXPECT_EQ(state.engineWarmupState.value(), EngineWarmupState::ready);
    ASSERT_TRUE(state.engineModelBundle.value());
    EXPECT_FALSE(state.engineModelBundle.value()->models.isEmpty());
    EXPECT_EQ(cache.referenceCount(), 1);
    const std::vector<pid_t> first = enginedChildren();
    ASSERT_EQ(first.size(), 1u);

    // A whole-file analysis of a spoken WAV, as a one-shot on the same engine.
    AnalyzeOptions options;
    options.targetText = "hello world";
    QFuture<AnalyzeResponse> whole = client.analyze(spoken, options);
    expectOk(whole, "one-shot analysis");
    EXPECT_EQ(whole.result().transcript.text, "hello world");
    EXPECT_EQ(whole.result().transcript.expectedWordIpas.size(), 2);
    EXPECT_TRUE(whole.result().debugJson.contains("\"expected_word_ipas\""));
    EXPECT_EQ(cache.referenceCount(), 1);  // the analysis gave its reference back
    EXPECT_EQ(enginedChildren(), first);   // and ran on the warmed engine

    // A live session of three chunks in flight together.
    std::shared_ptr<StreamTransport> live = cache.acquire();
    QFuture<std::shared_ptr<SidecarStreamSession>> opened = client.openStream(live);
    expectOk(opened, "open stream");
    std::vector<QFuture<StreamResponse>> chunks;
    for (int i = 0; i < 3; ++i) chunks.push_back(opened.result()->analyzeChunk(liveChunk(spokenWav, i)));
    for (int i = 0; i < 3; ++i) {
        expectOk(chunks[i], "live chunk");
        const StreamResponse& reply = chunks[i].result();
        EXPECT_EQ(reply.chunkId, QStringLiteral("live_%1").arg(i));
        EXPECT_FALSE(reply.error) << reply.error->toString().toStdString();
        ASSERT_TRUE(reply.result);
        EXPECT_EQ(reply.result->transcript.text, "hello world");
    }
    expectOk(cache.release(live), "release of the live session");
    EXPECT_EQ(cache.referenceCount(), 1);

    // The engine process dies under the App.
    ASSERT_EQ(::kill(first[0], SIGKILL), 0);
    ASSERT_TRUE(spinUntil([&] { return !cache.shared(); })) << "the dead engine's transport was kept";
    EXPECT_EQ(state.engineStatePhase.value(), EngineStatePhase::error);
    EXPECT_TRUE(spinUntil([&] { return health.value().health == AppHealth::error; }));

    // The next acquire starts a fresh engine, and the analysis succeeds on it.
    QFuture<AnalyzeResponse> again = client.analyze(spoken, options);
    expectOk(again, "analysis after the crash");
    EXPECT_EQ(again.result().transcript.text, "hello world");
    EXPECT_EQ(bridge.transportsBuilt(), 2);
    EXPECT_EQ(cache.referenceCount(), 0);
    EXPECT_TRUE(spinUntil([&] { return enginedChildren().empty(); }))
        << "the last release stops the new engine";
}

}  // namespace
}  // namespace tarvello::app
