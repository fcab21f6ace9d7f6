// The audio panel's first paint at 1280 × 900 over a listing that answers at once, and one level
// update: a meter chunk that publishes, then the strip repainted. Chunks every 10 ms publish at most
// once per 90 ms (counted as publishes per second of chunks).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "screens/practice_settings/practice_settings_panels.hpp"
#include "services/prefs/preference_store.hpp"
#include "services/settings/settings_store.hpp"
#include "testsupport/data_home/scoped_data_home.hpp"
#include "util/account/active_account.hpp"
#include "util/capture_log/capture_log.hpp"
#include "widgets/scopes/app_scopes.hpp"

namespace {

using namespace tarvello::app;

// Keeps this thread's event loop turning in slices of up to 5 ms until the future is done, so work
// that posts back to this thread can finish while the caller waits. A stored exception is thrown
// again by result().
template <typename T>
T await(QFuture<T> f) {
    while (!f.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if constexpr (!std::is_void_v<T>) return f.result();
}

// One account's settings over a scoped data home. Members are destroyed in reverse order, so the
// settings store goes first and the data home last. The library opener captures this, so a Store
// has to stay at the address where it was built.
struct Store {
    tarvello::testsupport::ScopedDataHome dir;
    ActiveAccount account;
    std::unique_ptr<PreferenceStore> prefs;
    CaptureLog log;
    std::shared_ptr<SettingsStore> store;
    Store() {
        account.setKey("acct_audio_bench");
        prefs = std::make_unique<PreferenceStore>(ActiveAccount::preferencesPath());
        store = await(SettingsStore::load(
            *prefs, account, [this] { return ErrorLibrary::open(account, NotationServices{}); }, log));
    }
};

// A meter that never opens a stream: the panel paints without a sound server.
class QuietMeter final : public MeterRecorder {
  public:
    // Every answer here is a future that is already finished, so no benchmark waits on a device.
    QFuture<bool> hasPermission() override { return QtFuture::makeReadyFuture(false); }
    // The stream is default-made and carries no sound; the level benchmarks hand their bytes
    // straight to onMeterBytes.
    QFuture<ChunkStream> startStream(const std::optional<AudioInputDevice>&) override {
        return QtFuture::makeReadyFuture(ChunkStream());
    }
    QFuture<void> stop() override { return QtFuture::makeReadyFuture(); }
    QFuture<void> dispose() override { return QtFuture::makeReadyFuture(); }
};

// The environment borrows the store and the clock as raw pointers, so both must outlive the panel.
// The benchmarks declare them before the window, which therefore dies first and takes a remaining
// panel with it.
AudioPanelEnv envOver(Store& s, FakeClock* clock) {
    AudioPanelEnv e;
    e.settings = s.store.get();
    e.check.devices.clock = clock;
    e.check.devices.meterRecorders = [] { return std::make_unique<QuietMeter>(); };
    e.check.devices.listDevices = [] {
        return QtFuture::makeReadyFuture(
            QList<AudioInputDevice>{{"usb-1", "USB Microphone", AudioInputDeviceKind::usb, {}},
                                    {"bt", "Headset", AudioInputDeviceKind::bluetoothLe, {}}});
    };
    return e;
}

// Builds 160 samples of 16 bits, 320 bytes, that flip sign each time: chunk(2000) is -2000, 2000,
// -2000 and so on. Peak and RMS are then both equal to the amplitude, so the amplitude alone sets
// the level.
QByteArray chunk(qint16 amplitude) {
    QByteArray out;
    for (int i = 0; i < 160; ++i) {
        const qint16 v = (i % 2) ? amplitude : qint16(-amplitude);
        out.append(reinterpret_cast<const char*>(&v), 2);
    }
    return out;
}

void BM_AudioPanelFirstPaint(benchmark::State& state) {
    Store s;
    FakeClock clock;
    QWidget window;
    AppScopes scopes(&window, AppLocale::fromTag(u"en"), {tarvello::tokens::ThemeMode::light, {}});
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    window.resize(1280, 900);
    // Shown before the loop, so the window's own first show is not timed.
    window.show();
    QImage image(1280, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        auto* panel = new AudioPanel(envOver(s, &clock), &window);
        layout->addWidget(panel);
        panel->show();
        // Lays out now. No event loop turns between here and the render, so a posted layout
        // request would come too late.
        window.layout()->activate();
        QPainter painter(&image);
        window.render(&painter);
        // Ended by hand, because the destructor would run only at the end of the loop body, after
        // timing has resumed.
        painter.end();
        state.PauseTiming();
        delete panel;
        // The loop never returns to an event loop, so objects given to deleteLater() would pile up
        // from pass to pass without this.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AudioPanelFirstPaint)->Unit(benchmark::kMillisecond);

// The same in its three parts: building the panel, laying it out and painting it.
void BM_AudioPanelFirstPaintParts(benchmark::State& state) {
    Store s;
    FakeClock clock;
    QWidget window;
    AppScopes scopes(&window, AppLocale::fromTag(u"en"), {tarvello::tokens::ThemeMode::light, {}});
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    window.resize(1280, 900);
    window.show();
    QImage image(1280, 900, QImage::Format_ARGB32_Premultiplied);
    // Sums in milliseconds over all passes; the timer restarts between parts, so none counts
    // another's time.
    double build = 0, lay = 0, paint = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        auto* panel = new AudioPanel(envOver(s, &clock), &window);
        layout->addWidget(panel);
        build += t.nsecsElapsed() / 1e6;
        t.restart();
        panel->show();
        window.layout()->activate();
        lay += t.nsecsElapsed() / 1e6;
        t.restart();
        QPainter painter(&image);
        window.render(&painter);
        painter.end();
        paint += t.nsecsElapsed() / 1e6;
        state.PauseTiming();
        delete panel;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    // Turns the sums into means: 600 ms of building over 50 passes gives a build_ms of 12.
    const double n = double(state.iterations());
    state.counters["build_ms"] = build / n;
    state.counters["layout_ms"] = lay / n;
    state.counters["paint_ms"] = paint / n;
}
BENCHMARK(BM_AudioPanelFirstPaintParts)->Unit(benchmark::kMillisecond);

void BM_LevelUpdateRepaint(benchmark::State& state) {
    Store s;
    FakeClock clock;
    QWidget window;
    AppScopes scopes(&window, AppLocale::fromTag(u"en"), {tarvello::tokens::ThemeMode::light, {}});
    auto* layout = new QVBoxLayout(&window);
    window.resize(1280, 900);
    auto* panel = new AudioPanel(envOver(s, &clock), &window);
    layout->addWidget(panel);
    window.show();
    // Lets events queued by building and showing the panel run, layout included, before the strip
    // is looked up and measured.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    QWidget* strip = panel->findChild<QWidget*>(QStringLiteral("audio-panel-level-strip"));
    if (!strip) return state.SkipWithError("no level strip");
    QImage image(strip->size(), QImage::Format_ARGB32_Premultiplied);
    const QByteArray loud = chunk(12000), soft = chunk(2000);
    int n = 0;
    for (auto _ : state) {
        // Moves the fake clock by a whole publish interval, so the limit holds back no chunk.
        clock.advance(90);
        // Odd passes are loud and even ones soft, so the level differs from the one before.
        panel->onMeterBytes(++n % 2 ? loud : soft);
        QPainter painter(&image);
        strip->render(&painter);
    }
}
BENCHMARK(BM_LevelUpdateRepaint)->Unit(benchmark::kMicrosecond);

// One second of 10 ms chunks: how many reach the strip.
void BM_PublishesPerSecondOfChunks(benchmark::State& state) {
    Store s;
    FakeClock clock;
    QWidget window;
    AppScopes scopes(&window, AppLocale::fromTag(u"en"), {tarvello::tokens::ThemeMode::light, {}});
    auto* panel = new AudioPanel(envOver(s, &clock), &window);
    window.show();
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    int published = 0;
    auto sub = panel->level().listen([&](double) { ++published; });
    // Levels that never repeat, so every publish is a change the strip hears.
    std::vector<QByteArray> chunks;
    // 7919 shares no factor with 20000, so the 997 amplitudes all differ: 1000, 8919, 16838, 4757
    // and on. They stay below 21000, within qint16.
    for (int i = 0; i < 997; ++i) chunks.push_back(chunk(qint16(1000 + (i * 7919) % 20000)));
    size_t n = 0;
    for (auto _ : state) {
        published = 0;
        // 100 steps of 10 ms make one second of fake time. With 90 ms between publishes at least
        // every ninth chunk can pass, so about 11 are expected.
        for (int i = 0; i < 100; ++i) {
            clock.advance(10);
            panel->onMeterBytes(chunks[n++ % chunks.size()]);
        }
        // Overwritten on each pass, so the report shows the last pass's count and not a sum.
        state.counters["publishes_per_s"] = published;
    }
}
BENCHMARK(BM_PublishesPerSecondOfChunks)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plugin while it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Takes Qt's own arguments out of argc and argv, so the benchmark library parses what is left.
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    return 0;
}
