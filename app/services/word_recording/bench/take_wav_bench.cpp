// Stopping a take writes its WAV in one pass on the UI thread: a 45 s take (some 1.4 MB
// of 30 ms chunks) through the backend's stop, and the WAV writer alone.
#include "../tests/recorder_fakes.hpp"
#include "services/word_recording/engine_recorder_core.hpp"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace tarvello::app;
using namespace tarvello::app::recording_testing;

constexpr int kChunkSamples = 480;                   // 30 ms
constexpr int kChunks = 45 * 16000 / kChunkSamples;  // 45 s

void BM_StopA45SecondTake(benchmark::State& state) {
    QTemporaryDir dir;
    FakeClock clock;
    auto mic = std::make_shared<MicScript>();
    StreamingWordRepairRecordingBackend backend({nullptr, recordersFor(mic), &clock});
    const QByteArray chunk = pcmOf(kChunkSamples, 1200);
    const QString path = dir.filePath("repair-1765000000000000.wav");
    for (auto _ : state) {
        state.PauseTiming();
        QFuture<void> started = backend.start(std::nullopt, path);
        drain(started);
        for (int i = 0; i < kChunks; ++i) mic->say(chunk);
        state.ResumeTiming();
        QFuture<std::optional<QString>> stopped = backend.stop();
        drain(stopped);
        benchmark::DoNotOptimize(stopped.result());
    }
    state.SetBytesProcessed(state.iterations() * kChunks * chunk.size());
}
BENCHMARK(BM_StopA45SecondTake)->Unit(benchmark::kMillisecond);

void BM_WriteWavOf45Seconds(benchmark::State& state) {
    QTemporaryDir dir;
    const std::vector<QByteArray> chunks(kChunks, pcmOf(kChunkSamples, 1200));
    const QString path = dir.filePath("take.wav");
    for (auto _ : state) StreamingWordRepairRecordingBackend::writeWav(path, chunks);
    state.SetBytesProcessed(state.iterations() * kChunks * kChunkSamples * 2);
}
BENCHMARK(BM_WriteWavOf45Seconds)->Unit(benchmark::kMillisecond);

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
