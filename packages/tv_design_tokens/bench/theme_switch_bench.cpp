// Cost of one step of the animated theme switch: interpolating the theme, and
// handing it to a scope over a window of many controls (palette and repaint requests).
#include "tv_design_tokens/theme_scope.hpp"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

namespace tarvello::tokens {
namespace {

void BM_LerpTheme(benchmark::State& state) {
    const TvTheme light = tvTheme();
    const TvTheme dark = tvTheme(Brightness::dark);
    double t = 0;
    for (auto _ : state) {
        t = t >= 1 ? 0 : t + 0.05;
        benchmark::DoNotOptimize(lerpTheme(light, dark, t));
    }
}
BENCHMARK(BM_LerpTheme);

void BM_ScopeStep(benchmark::State& state) {
    QWidget root;
    auto* col = new QVBoxLayout(&root);
    for (int i = 0; i < state.range(0); ++i) col->addWidget(new QLabel(QStringLiteral("row %1").arg(i)));
    TvThemeScope* scope = TvThemeScope::install(&root, tvTheme());
    const TvTheme light = tvTheme();
    const TvTheme dark = tvTheme(Brightness::dark);
    double t = 0;
    for (auto _ : state) {
        t = t >= 1 ? 0.05 : t + 0.05;
        scope->setTheme(lerpTheme(light, dark, t));
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ScopeStep)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarvello::tokens

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
