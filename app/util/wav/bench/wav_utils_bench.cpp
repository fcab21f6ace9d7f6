#include <benchmark/benchmark.h>

#include <QtEndian>

#include <cmath>

#include "util/wav/wav_utils.hpp"

using namespace tarvello::app;

namespace {

// 60 s of 16 kHz speech-like audio: a tone in bursts with quiet gaps and a silent tail.
const QByteArray& minute() {
    static const QByteArray wav = [] {
        QByteArray pcm(60 * 16000 * 2, '\0');
        for (int i = 0; i < 55 * 16000; ++i) {
            const bool voiced = (i / 8000) % 3 != 2;
            const double x = voiced ? 0.3 * std::sin(i * 0.07) : 0.001 * std::sin(i * 0.9);
            qToLittleEndian<qint16>(qint16(x * 32767), pcm.data() + i * 2);
        }
        return wrapPcmAsWav(pcm);
    }();
    return wav;
}

void BM_DecodeWav60s(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(decodeWav(minute()).pcm.size());
}
BENCHMARK(BM_DecodeWav60s);

void BM_ParseLayoutAndReadEverySample60s(benchmark::State& state) {
    const QByteArray& wav = minute();
    for (auto _ : state) {
        const auto l = parseWavLayout(wav);
        double sum = 0;
        for (qsizetype o = l->dataStart; o + 2 <= l->dataEnd; o += l->blockAlign) sum += l->sampleAt(wav, o);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ParseLayoutAndReadEverySample60s);

void BM_TrimTrailingSilence60s(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(trimTrailingWavSilence(minute()).size());
}
BENCHMARK(BM_TrimTrailingSilence60s);

void BM_VoicedSpan60s(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(wavVoicedSpanFractions(minute()).leadFraction);
}
BENCHMARK(BM_VoicedSpan60s);

void BM_LevelStats60s(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(wavLevelStats(minute()).peak);
}
BENCHMARK(BM_LevelStats60s);

}  // namespace
