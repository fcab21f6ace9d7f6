#include <benchmark/benchmark.h>

#include <QtEndian>

#include <cmath>

#include "services/audio/live_mic_quality.hpp"

using namespace tarvello::app;

namespace {

// 20 ms chunks of 16 kHz audio, alternating speech-like and quiet, so every window is full.
QByteArray chunk(int n) {
    QByteArray out(640, '\0');
    const double amplitude = n % 5 < 3 ? 0.05 + 0.01 * (n % 7) : 0.0004;
    for (int i = 0; i < 320; ++i)
        qToLittleEndian<qint16>(qint16(amplitude * 32767 * std::sin(i * 0.3 + n)), out.data() + i * 2);
    return out;
}

void BM_EstimatorAddFrameFullWindows(benchmark::State& state) {
    LiveMicQualityEstimator estimator;
    std::vector<QByteArray> chunks;
    for (int i = 0; i < 500; ++i) chunks.push_back(chunk(i));
    for (const QByteArray& c : chunks) estimator.addFrame(c);
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(estimator.addFrame(chunks[i++ % chunks.size()]).level);
}
BENCHMARK(BM_EstimatorAddFrameFullWindows);

void BM_Pcm16FrameStats20ms(benchmark::State& state) {
    const QByteArray c = chunk(1);
    for (auto _ : state) benchmark::DoNotOptimize(computePcm16FrameStats(c)->rms);
}
BENCHMARK(BM_Pcm16FrameStats20ms);

}  // namespace
