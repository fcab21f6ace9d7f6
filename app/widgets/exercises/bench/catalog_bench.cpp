// What the catalogue's first frame costs at 1600 × 900: the section with all 14 listed kinds
// (before the language is resolved, only the content-free kind available) built, laid out and
// drawn whole; and one later frame of the same section.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include "data/language_registry.hpp"
#include "l10n/localization.hpp"
#include "testsupport/wait/settled.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/exercises/exercise_catalog_section.hpp"

namespace tarvello::app {
namespace {

struct BenchWindow {
    QWidget window;
    QVBoxLayout* layout;
    BenchWindow() {
        tokens::TvThemeScope::install(&window, tokens::tvTheme());
        new LocalizationScope(&window, AppLocale::fromTag(u"en"));
        layout = new QVBoxLayout(&window);
        window.resize(1600, 900);
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.show();
    }
};

ExerciseCatalogSection* fourteenTiles(QWidget* parent) {
    return new ExerciseCatalogSection({.availability = ExerciseAvailability::noneOnly(),
                                       .languageCode = QStringLiteral("fr-FR"),
                                       .onStart = [](const ExerciseKind&) {}},
                                      parent);
}

void BM_CatalogFirstFrame(benchmark::State& state) {
    settled(LanguageRegistry::ensureLoaded());
    BenchWindow w;
    QImage frame(1600, 900, QImage::Format_ARGB32_Premultiplied);
    int tiles = 0;
    for (auto _ : state) {
        auto* section = fourteenTiles(&w.window);
        w.layout->addWidget(section);
        w.layout->activate();
        frame.fill(Qt::transparent);
        {
            QPainter p(&frame);
            w.window.render(&p);
        }
        state.PauseTiming();
        tiles = 0;
        for (QWidget* c : section->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (c->objectName().startsWith(QLatin1String("exercise-tile-"))) ++tiles;
        delete section;
        state.ResumeTiming();
    }
    state.counters["tiles"] = tiles;
}

void BM_CatalogLaterFrame(benchmark::State& state) {
    settled(LanguageRegistry::ensureLoaded());
    BenchWindow w;
    w.layout->addWidget(fourteenTiles(&w.window));
    QCoreApplication::processEvents();
    QImage frame(1600, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        frame.fill(Qt::transparent);
        QPainter p(&frame);
        w.window.render(&p);
    }
}

BENCHMARK(BM_CatalogFirstFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatalogLaterFrame)->Unit(benchmark::kMillisecond);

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
