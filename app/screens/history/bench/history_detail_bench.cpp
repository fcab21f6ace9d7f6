// What opening a long take's detail costs: its first frame while the stored analysis is read off
// the UI thread, then building both the content pane and the rail, and their layout and paint
// in the window at 1280 × 860. The processor times are the UI thread's; the real times include
// the wait for the reader.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QVBoxLayout>

#include "engine/dao/error_library.hpp"
#include "l10n/localization.hpp"
#include "screens/history/history_detail_screen.hpp"
#include "services/prefs/preference_store.hpp"
#include "services/settings/settings_store.hpp"
#include "testsupport/data_home/scoped_data_home.hpp"
#include "tv_design_tokens/fonts.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/account/active_account.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/typed_children.hpp"
#include "util/wav/wav_utils.hpp"
#include "widgets/take_history/bench/five_minute_take.hpp"

namespace tarvello::app {
namespace {

template <class T>
T awaited(QFuture<T> f) {
    while (!f.isFinished()) QApplication::processEvents(QEventLoop::AllEvents, 10);
    return f.result();
}

// A learner's account in a folder of its own: the settings the screen reads come from it.
struct Account {
    Account() {
        account.setKey("acct_history_detail_bench");
        prefs = std::make_unique<PreferenceStore>(ActiveAccount::preferencesPath());
        store = awaited(SettingsStore::load(
            *prefs, account, [this] { return ErrorLibrary::open(account, NotationServices{}); }, log));
        (void)store->setL2Language(QStringLiteral("en-US"));
        // Five minutes of 16 kHz audio, as the take's recording.
        QByteArray pcm(300 * 16000 * 2, '\0');
        for (qsizetype i = 0; i < pcm.size(); i += 2) pcm[i + 1] = char((i / 2) % 160 < 80 ? 20 : -20);
        QFile wav(dir.filePath("take.wav"));
        wav.open(QIODevice::WriteOnly);
        wav.write(wrapPcmAsWav(pcm));
        take.id = 1;
        take.title = "The cat on the mat";
        take.startedAt = QDateTime::currentDateTime();
        take.durationS = 300;
        take.l2Code = std::string("en-US");
        take.captureMode = CaptureMode::scriptReading;
        take.audioPath = wav.fileName().toStdString();
        take.transcriptJson = bench::fiveMinuteTake().toStdString();
    }
    tarvello::testsupport::ScopedDataHome dir;
    ActiveAccount account;
    std::unique_ptr<PreferenceStore> prefs;
    CaptureLog log;
    std::shared_ptr<SettingsStore> store;
    Capture take;
};

// Until the take's stored analysis is read off the UI thread and its content made; the reader's
// answer wakes the loop, so the wait costs the UI thread nothing.
void awaitReading(const HistoryDetailScreen& screen) {
    while (screen.readingAnalysis()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
}

// Opens the take's detail in the window, lets its first frame through, and paints it once its
// content is there; false when it did not come up wide.
bool openAndPaint(QWidget& window, QVBoxLayout& column, QImage& image, const Account& a) {
    HistoryDetailEnv env;
    env.settings = a.store.get();
    auto* screen = new HistoryDetailScreen(a.take, std::move(env), &window);
    column.addWidget(screen);
    screen->show();
    QApplication::processEvents();
    awaitReading(*screen);
    image.fill(Qt::white);
    window.render(&image);
    return screen->summary().words.size() == 750 && !screen->usesFocusBody() &&
           screen->findChild<QWidget*>("history-detail-rail");
}

struct Window {
    Window() : texts(&widget, AppLocale::fromTag(u"en")), column(new QVBoxLayout(&widget)) {
        tokens::TvThemeScope::install(&widget, tokens::tvTheme());
        column->setContentsMargins(0, 0, 0, 0);
        widget.resize(1280, 860);
        widget.show();
    }
    void closeScreen() {
        delete childOfType<HistoryDetailScreen>(&widget, "history-detail-screen");
        QApplication::processEvents();
    }
    QWidget widget;
    LocalizationScope texts;
    QVBoxLayout* column;
    QImage image{1280, 860, QImage::Format_ARGB32_Premultiplied};
};

void BM_OpenFiveMinuteTakeDetail(benchmark::State& state) {
    Account a;
    Window w;
    for (auto _ : state) {
        if (!openAndPaint(w.widget, *w.column, w.image, a)) state.SkipWithError("the take did not open");
        state.PauseTiming();
        w.closeScreen();
        state.ResumeTiming();
    }
}
// Registered first, one open alone: the first detail of a run of the application also pays for
// what is made once per process (the audio output, the fonts' first shaping, the score policy).
BENCHMARK(BM_OpenFiveMinuteTakeDetail)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenFiveMinuteTakeDetail)->Iterations(30)->Unit(benchmark::kMillisecond);

// Open, first frame, and the parts made after it (the waveforms, the melody panel), painted
// again: everything a learner gets without scrolling.
void BM_OpenFiveMinuteTakeDetailUntilSettled(benchmark::State& state) {
    Account a;
    Window w;
    for (auto _ : state) {
        if (!openAndPaint(w.widget, *w.column, w.image, a)) state.SkipWithError("the take did not open");
        auto* screen = childOfType<HistoryDetailScreen>(&w.widget, "history-detail-screen");
        while (!screen->findChild<QWidget*>("history-detail-waveform-panel")) QApplication::processEvents();
        QApplication::processEvents();
        w.widget.render(&w.image);
        state.PauseTiming();
        w.closeScreen();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenFiveMinuteTakeDetailUntilSettled)->Iterations(30)->Unit(benchmark::kMillisecond);

// The screen already made (its stored analysis being read, its player opened): from show to the
// first frame of the window at 1280 × 860, what a learner waits for once the take is open.
void BM_FirstPaintOfFiveMinuteTakeDetail(benchmark::State& state) {
    Account a;
    Window w;
    for (auto _ : state) {
        state.PauseTiming();
        HistoryDetailEnv env;
        env.settings = a.store.get();
        auto* screen = new HistoryDetailScreen(a.take, std::move(env));
        state.ResumeTiming();
        w.column->addWidget(screen);
        screen->show();
        QApplication::processEvents();
        w.image.fill(Qt::white);
        w.widget.render(&w.image);
        state.PauseTiming();
        awaitReading(*screen);
        if (screen->summary().words.size() != 750 || screen->usesFocusBody())
            state.SkipWithError("the take did not open");
        w.closeScreen();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstPaintOfFiveMinuteTakeDetail)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvello::app

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The product's own fonts, as the App loads them: text shaping is much of a paint's cost.
    tarvello::tokens::loadTvFonts(tarvello::tokens::tvFontFolders());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
