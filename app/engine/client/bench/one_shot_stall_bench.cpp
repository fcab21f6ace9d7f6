// How long the UI thread is held while a learner's long file goes to the engine: a one-shot
// analysis of a WAV of 10 s, 10 min and 45 min (16 kHz mono, as the App records) through the
// real transport and channel layer to a scripted engine host, with a 1 ms timer on the UI thread;
// the figure is the longest gap between its ticks, from the call until the result is in.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "../tests/fake_engine_host.hpp"
#include "engine/client/engine_errors.hpp"
#include "engine/client/event_channel_transport.hpp"
#include "engine/client/sidecar_client.hpp"
#include "engine/client/transport_cache.hpp"

using namespace tarvello::app;

namespace {

// A WAV header and `seconds` of a quiet 16 kHz mono 16-bit tone.
QByteArray wavOf(int seconds) {
    const qint32 rate = 16000;
    const qint32 dataBytes = rate * 2 * seconds;
    QByteArray out;
    out.reserve(44 + dataBytes);
    const auto u32 = [&out](quint32 v) {
        for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xFF));
    };
    const auto u16 = [&out](quint16 v) {
        out.append(char(v & 0xFF));
        out.append(char(v >> 8));
    };
    out.append("RIFF");
    u32(36 + dataBytes);
    out.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.append("data");
    u32(dataBytes);
    for (qint32 i = 0; i < dataBytes / 2; ++i) u16(quint16(qint16((i % 64) * 40 - 1280)));
    return out;
}

void BM_OneShotOfALongFileLongestUiStall(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("upload.wav");
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(wavOf(int(state.range(0))));
    }
    testing::FakeEngineHost host;
    // As the real host, which decodes a "send" on its writer thread and hands the line on unread:
    // only the keys that lead the line (chunk_id, op) are read here.
    host.decodesSendOnAThread = true;
    host.readLine = [](const QByteArray& line) {
        const auto text = [&line](const QByteArray& key) {
            const qsizetype at = line.indexOf("\"" + key + "\":\"");
            if (at < 0 || at > 200) return std::string();
            const qsizetype from = at + key.size() + 4;
            return line.mid(from, line.indexOf('"', from) - from).toStdString();
        };
        return nlohmann::json{{"chunk_id", text("chunk_id")}, {"op", text("op")}};
    };
    host.engine = [](const nlohmann::json& r) {
        if (r["op"] != "analyze") return testing::readyEngine(r);
        nlohmann::json line{{"chunk_id", r["chunk_id"]}, {"result", testing::engineResult()}};
        return QStringList{QString::fromStdString(line.dump())};
    };
    FakeClock clock;
    EngineState engineState;
    AppHealthNotifier health;
    TransportCache cache(
        [&] {
            return std::make_shared<EventChannelTransport>(TransportChannels{&host.appSide()},
                                                           QHash<QString, QString>{}, engineState, clock);
        },
        engineState, health, clock);
    SidecarClient client(host.appSide(), cache, engineState, clock);
    client.japanesePreparer = [](const QString&, const QString&, const std::optional<QString>&) {
        return QtFuture::makeReadyFuture(std::optional<JapaneseAnalysisText>());
    };
    double longestMs = 0;
    for (auto _ : state) {
        QElapsedTimer sinceTick;
        qint64 longestNs = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestNs = std::max(longestNs, sinceTick.nsecsElapsed());
            sinceTick.restart();
        });
        ticker.start();
        sinceTick.start();
        QFuture<AnalyzeResponse> f = client.analyze(path);
        while (!f.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        longestNs = std::max(longestNs, sinceTick.nsecsElapsed());
        ticker.stop();
        if (failureOf(f)) {
            state.SkipWithError(errorText(failureOf(f)).toStdString().c_str());
            return;
        }
        state.SetIterationTime(double(longestNs) / 1e9);
        longestMs = std::max(longestMs, double(longestNs) / 1e6);
    }
    state.counters["worst_stall_ms"] = longestMs;
}
BENCHMARK(BM_OneShotOfALongFileLongestUiStall)
    ->Arg(10)
    ->Arg(600)
    ->Arg(2700)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // the channels and the futures answer on this thread's loop
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
