// Building today's ten questions from a catalogue of 500 minimal-pair sets (what the launcher
// does before the screen opens), and the perception screen's first paint at 1600 × 900: the
// screen built on its first item and drawn whole into an image; the stress and length screens likewise.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "data/content/minimal_pairs.hpp"
#include "screens/training/length_practice_screen.hpp"
#include "screens/training/perception_practice_screen.hpp"
#include "screens/training/stress_practice_screen.hpp"
#include "widgets/scopes/app_scopes.hpp"

namespace tarvello::app {
namespace {

MinimalPairCatalog catalogOf(int sets) {
    MinimalPairCatalog c{1, "en-US", {}};
    for (int s = 0; s < sets; ++s) {
        MinimalPairSet set;
        set.id = QStringLiteral("set-%1").arg(s);
        set.contrast = {QStringLiteral("ɪ"), QStringLiteral("iː")};
        for (int p = 0; p < 4; ++p)
            set.pairs.append(
                {QStringLiteral("ship%1").arg(p), QStringLiteral("sheep%1").arg(p), "ʃɪp", "ʃiːp"});
        set.groups = {{{{"cot", "kɑt"}, {"caught", "kɔt"}, {"cut", "kʌt"}}}};
        c.sets.append(set);
    }
    return c;
}

void BM_PerceptionSetFrom500Sets(benchmark::State& state) {
    const MinimalPairCatalog catalog = catalogOf(500);
    std::int64_t seed = 20261219;
    for (auto _ : state) benchmark::DoNotOptimize(buildPerceptionSet(catalog, 10, {}, seed++));
}
BENCHMARK(BM_PerceptionSetFrom500Sets)->Unit(benchmark::kMillisecond);

// The first paint of a screen built by `make` inside `window`, drawn whole into an image.
template <typename Make>
void firstPaint(benchmark::State& state, Make make) {
    QWidget window;
    AppScopes scopes(&window, AppLocale::fromTag(u"en"), {});
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(1600, 900);
    window.show();
    QImage frame(1600, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QWidget* screen = make(&window);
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

void BM_PerceptionScreenFirstPaint(benchmark::State& state) {
    const PerceptionSet set = buildPerceptionSet(catalogOf(4), 10, {}, 7);
    firstPaint(state, [&](QWidget* parent) {
        PerceptionPracticeScreen::Config c;
        c.set = set;
        c.language = "en-US";
        return new PerceptionPracticeScreen(std::move(c), parent);
    });
}
BENCHMARK(BM_PerceptionScreenFirstPaint)->Unit(benchmark::kMillisecond);

void BM_StressScreenFirstPaint(benchmark::State& state) {
    StressWord w;
    w.word = "elephant";
    w.syllables = {"el", "e", "phant"};
    w.ttsSafe = true;
    const StressSet set{
        {{"elephant-0-listen", StressRoundKind::listen, w}, {"elephant-0-say", StressRoundKind::say, w}}};
    firstPaint(state, [&](QWidget* parent) {
        return new StressPracticeScreen({.set = set, .language = "en-US"}, parent);
    });
}
BENCHMARK(BM_StressScreenFirstPaint)->Unit(benchmark::kMillisecond);

void BM_LengthScreenFirstPaint(benchmark::State& state) {
    MinimalPairSet s;
    s.id = "fi-u";
    s.axis = "u / uː";
    s.kind = "length";
    s.contrast = {"u", "uː"};
    s.pairs = {{"tuli", "tuuli", "tuli", "tuːli"}};
    const LengthSet set = buildLengthSet({1, "fi-FI", {s}}, 3, {}, {}, 7);
    firstPaint(state, [&](QWidget* parent) {
        return new LengthPracticeScreen({.set = set, .language = "fi-FI"}, parent);
    });
}
BENCHMARK(BM_LengthScreenFirstPaint)->Unit(benchmark::kMillisecond);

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
