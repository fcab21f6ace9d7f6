// The sentence recorder's work per microphone chunk while a take is followed live: the
// backend's copy and level, the recorder's frame cutting and the stream session's frame feed
// (with its chunking and dispatch, the engine answering at once). One iteration is 45 s of
// 30 ms chunks; "per_30ms" is the time of one chunk.
#include "../tests/recorder_fakes.hpp"
#include "engine/client/model_pack_environment.hpp"
#include "services/audio/audio_stage.hpp"
#include "services/word_recording/engine_sentence_recorder.hpp"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace tarvello::app;
using namespace tarvello::app::recording_testing;

constexpr int kChunkSamples = 480;                   // 30 ms
constexpr int kChunks = 45 * 16000 / kChunkSamples;  // 45 s

void BM_LiveSentenceChunk(benchmark::State& state) {
    ModelConfig config;
    config.id = "bench";
    ModelConfig::setActive(config);
    QTemporaryDir dir;
    FakeClock clock;
    CaptureLog log([] { return std::int64_t{0}; });
    EngineState engineState;
    AppHealthNotifier health;
    TransportCache cache([] { return std::make_shared<IdleTransport>(); }, engineState, health, clock);
    AudioStage stage;
    auto mic = std::make_shared<MicScript>();
    SentenceRecorderEnvironment env;
    env.recorders = recordersFor(mic);
    const QString folder = dir.filePath("sentence-practice");
    env.takeDirectory = [folder] { return QtFuture::makeReadyFuture(folder); };
    env.transports = &cache;
    env.stage = &stage;
    env.clock = &clock;
    env.log = &log;
    env.openLive = [](const std::shared_ptr<StreamTransport>&) {
        ChunkAnalyzer answer = [](const StreamRequest& r) {
            StreamResponse out;
            out.chunkId = r.chunkId;
            return QtFuture::makeReadyFuture(out);
        };
        return QtFuture::makeReadyFuture(answer);
    };
    EngineSentenceRecorder recorder(QStringLiteral("en-US"), std::nullopt, std::nullopt, env);
    // Speech-like: a tone loud enough for the voice detector.
    QByteArray chunk(kChunkSamples * 2, Qt::Uninitialized);
    for (int i = 0; i < kChunkSamples; ++i) {
        const auto v = static_cast<qint16>(4000 * ((i / 20) % 2 ? 1 : -1));
        chunk[2 * i] = static_cast<char>(v & 0xFF);
        chunk[2 * i + 1] = static_cast<char>((v >> 8) & 0xFF);
    }
    for (auto _ : state) {
        state.PauseTiming();
        QFuture<void> started = recorder.start(QStringLiteral("the quick brown fox jumps over the lazy dog"));
        drainEvents();
        mic->say(chunk);
        drain(started);
        state.ResumeTiming();
        for (int i = 0; i < kChunks; ++i) {
            mic->say(chunk);
            // The UI loop turns between chunks now and then, settling the engine's answers.
            if (i % 60 == 0) QCoreApplication::processEvents();
        }
        state.PauseTiming();
        drain(recorder.cancel());
        state.ResumeTiming();
    }
    state.counters["per_30ms"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kChunks,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // One frame reaches the live session for every chunk: the path measured is the live one.
    state.counters["frames_per_chunk"] =
        static_cast<double>(recorder.fedFrames()) / (static_cast<double>(state.iterations()) * (kChunks + 1));
    ModelConfig::setActive(std::nullopt);
}
BENCHMARK(BM_LiveSentenceChunk)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
