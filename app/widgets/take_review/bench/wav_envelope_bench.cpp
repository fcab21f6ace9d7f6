// The envelope of a five-minute take (16 kHz mono 16-bit, as the App records): from bytes in
// memory, and loaded from its file through the shared loader.
#include "widgets/take_review/wav_envelope.hpp"

#include "util/wav/wav_utils.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// 16000 samples a second for 300 seconds make 4.8 million samples, 9.6 MB before the header. The
// slow sine turns the level over about every 4.5 s (pi / 0.7), so peaks alternate between some
// 13100 and 655 and the envelope is not flat.
QByteArray fiveMinuteTake() {
    const int rate = 16000, seconds = 300;
    std::vector<std::int16_t> samples(std::size_t(rate) * seconds);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double speech = std::sin(double(i) / rate * 0.7) > 0 ? 0.4 : 0.02;  // speech and pauses
        samples[i] = std::int16_t(speech * 32767 * std::sin(2 * M_PI * 220 * double(i) / rate));
    }
    return tarvello::app::wrapPcmAsWav(QByteArrayView(reinterpret_cast<const char*>(samples.data()),
                                                      qsizetype(samples.size() * sizeof(std::int16_t))));
}

void BM_EnvelopeOfFiveMinuteWav(benchmark::State& state) {
    const QByteArray wav = fiveMinuteTake();
    // The take is built before the loop, so only the envelope computation is timed.
    for (auto _ : state) {
        auto info = tarvello::app::computeWavAudioInfo(wav, int(state.range(0)));
        benchmark::DoNotOptimize(info);
    }
}
// Each Arg arrives as state.range(0), the second argument of computeWavAudioInfo().
BENCHMARK(BM_EnvelopeOfFiveMinuteWav)->Arg(4096)->Arg(512)->Unit(benchmark::kMillisecond);

void BM_EnvelopeOfFiveMinuteWavFromFile(benchmark::State& state) {
    int argc = 0;
    static QCoreApplication* app =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, nullptr);
    (void)app;
    QTemporaryDir dir;
    const QString path = dir.filePath("take.wav");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(fiveMinuteTake());
    f.close();
    for (auto _ : state) {
        // Emptied on every pass, so that a pass does not get the envelope the one before it left.
        tarvello::app::clearWavEnvelopeCache();
        // The wait runs the event loop, since the load may need this thread's events to finish.
        auto future = tarvello::app::loadWavAudioInfo(path, 4096);
        while (!future.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        benchmark::DoNotOptimize(future.result());
    }
}
BENCHMARK(BM_EnvelopeOfFiveMinuteWavFromFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
