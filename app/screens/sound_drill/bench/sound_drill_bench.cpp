// The drill from the stop press to the painted result with an engine stand-in that answers at
// once (stop, the take file finished, scoring, the result screen pushed and drawn), and the
// result screen's first paint at 1600 × 900.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "engine/client/async.hpp"
#include "screens/sound_drill/drill_result_screen.hpp"
#include "services/audio/audio_recorder.hpp"
#include "services/reference_audio/drill_tts.hpp"
#include "widgets/scopes/app_scopes.hpp"

namespace tarvello::app {
namespace {

DrillCatalog catalog() {
    DrillSentence s{QStringLiteral("th-0"),
                    QStringLiteral("I think this thing is thick."),
                    QStringLiteral("aɪ θɪŋk ðɪs θɪŋ ɪz θɪk"),
                    {QStringLiteral("θ")},
                    std::nullopt};
    return {QStringLiteral("en-US"), {{QStringLiteral("θ"), QStringLiteral("dental"), {s}}}};
}

DrillRunResult result() {
    DrillRunResult r;
    r.language = QStringLiteral("en-US");
    r.phoneme = QStringLiteral("θ");
    r.sentence = catalog().phonemes[0].sentences[0];
    r.score.overall = 72;
    for (int s : {90, 60, 40})
        r.score.rows << DrillScoreRow{QStringLiteral("θ"),    QStringLiteral("think"),
                                      {DrillNoteKind::close}, s,
                                      viz::PhoSegKind::near,  false};
    r.startedAt = QDateTime::currentDateTimeUtc();
    return r;
}

// A microphone whose stream the bench feeds.
struct StreamRecorder final : AudioRecorder {
    std::shared_ptr<ChunkStream::Emitter> feed;
    explicit StreamRecorder(std::shared_ptr<ChunkStream::Emitter> f) : feed(std::move(f)) {}
    QFuture<bool> hasPermission() override { return QtFuture::makeReadyFuture(true); }
    QFuture<QList<AudioInputDevice>> listInputDevices() override {
        return QtFuture::makeReadyFuture(QList<AudioInputDevice>{});
    }
    QFuture<ChunkStream> startStream(const RecordConfig&) override {
        return QtFuture::makeReadyFuture(ChunkStream::fedBy(feed.get()));
    }
    QFuture<void> stop() override { return doneFuture(); }
    QFuture<void> dispose() override { return doneFuture(); }
};

void spin(const std::function<bool()>& done) {
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

void BM_StopToPaintedResult(benchmark::State& state) {
    QWidget window;
    AppScopes scopes(&window, AppLocale::fromTag(u"en"), {});
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(1600, 900);
    window.show();
    QTemporaryDir dir;
    auto feed = std::make_shared<ChunkStream::Emitter>();
    QImage frame(1600, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        QWidget* painted = nullptr;
        DrillScreen::Config c;
        c.phoneme = QStringLiteral("θ");
        c.catalog = catalog();
        c.services.makeRecorder = [feed] { return std::make_unique<StreamRecorder>(feed); };
        c.services.analyze = [](const QString&, const AnalyzeOptions&) {
            return QtFuture::makeReadyFuture(AnalyzeResponse{});
        };
        c.services.makeTts = [](const QString& language) {
            return std::make_unique<DrillTts>(DrillTts::Synthesize{}, language, DrillTts::PlayerFactory{});
        };
        c.services.takeFolder = dir.filePath("drills");
        c.services.push = [&](QWidget*, QWidget* screen) {
            screen->setParent(&window);
            screen->setGeometry(0, 0, 1600, 900);
            screen->show();
            frame.fill(Qt::transparent);
            QPainter p(&frame);
            screen->render(&p);
            painted = screen;
        };
        auto* drill = new DrillScreen(std::move(c), &window);
        drill->setGeometry(0, 0, 1600, 900);
        drill->show();
        drill->startRecording();
        spin([&] { return drill->takeState() == YourTakeState::recording; });
        feed->chunk(QByteArray(32000, '\x10'));
        state.ResumeTiming();
        drill->stopAndAnalyze();
        spin([&] { return painted != nullptr; });
        state.PauseTiming();
        delete painted;
        delete drill;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StopToPaintedResult)->Unit(benchmark::kMillisecond);

void BM_ResultScreenFirstPaint(benchmark::State& state) {
    QWidget window;
    AppScopes scopes(&window, AppLocale::fromTag(u"en"), {});
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(1600, 900);
    window.show();
    QImage frame(1600, 900, QImage::Format_ARGB32_Premultiplied);
    const DrillRunResult r = result();
    for (auto _ : state) {
        auto* screen = new DrillResultScreen({.result = r}, &window);
        screen->setGeometry(0, 0, 1600, 900);
        screen->show();
        frame.fill(Qt::transparent);
        QPainter p(&frame);
        screen->render(&p);
        p.end();
        state.PauseTiming();
        delete screen;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ResultScreenFirstPaint)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvello::app

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
