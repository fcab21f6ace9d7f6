// What the path view costs: its build and first paint for a path of 60 steps in 12 units, and
// the selection of a step, which lays out and repaints only the step's own unit (the counters say
// how many other units' trails were repainted: none).
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QImage>
#include <QPainter>

#include "l10n/localization.hpp"
#include "screens/curriculum/curriculum_path_view.hpp"
#include "tv_design_tokens/theme_scope.hpp"

using namespace tarvello::app;

namespace {

CurriculumPath pathOf60() {
    CurriculumPath path;
    path.language = QStringLiteral("en-US");
    for (int u = 0; u < 12; ++u) {
        CurriculumUnit unit;
        unit.id = QStringLiteral("u%1").arg(u + 1);
        for (int i = 0; i < 5; ++i) {
            const int n = u * 5 + i;
            CurriculumStep s;
            s.id = QStringLiteral("s%1").arg(n + 1);
            s.kindId = QStringLiteral("sound.drill");
            s.targetPhonemes = {QStringLiteral("θ")};
            s.state = n < 20    ? CurriculumStepState::completed
                      : n == 20 ? CurriculumStepState::current
                      : n == 21 ? CurriculumStepState::unlocked
                                : CurriculumStepState::locked;
            for (int k = 0; k < (n % 3 == 0 ? 2 : 1); ++k)
                s.sessions.append(
                    ExerciseSpec{.id = s.id + "-s" + QString::number(k + 1), .kindId = *s.kindId});
            unit.steps.append(s);
        }
        path.units.append(unit);
    }
    return path;
}

struct Host {
    QWidget root;
    LocalizationScope texts{&root, AppLocale::fromTag(u"en")};
    Host() {
        tarvello::tokens::TvThemeScope::install(&root, tarvello::tokens::tvTheme());
        root.setAttribute(Qt::WA_DontShowOnScreen);
        root.resize(560, 900);
        root.show();
    }
    CurriculumPathView* view() {
        auto* v = new CurriculumPathView(
            {.path = pathOf60(),
             .language = QStringLiteral("en-US"),
             .onStart = {},
             .previews = [](const ExerciseSpec&,
                            const QString&) { return QtFuture::makeReadyFuture(ExercisePreview::empty()); }},
            &root);
        v->popIn()->setCurrentTime(v->popIn()->duration());
        v->setGeometry(0, 0, 560, v->heightForWidth(560));
        v->show();
        return v;
    }
};

// The first frame of a freshly built view (the visible 900 pixels): every trail, node and
// label drawn for the first time.
void BM_PathViewFirstPaint60Steps(benchmark::State& state) {
    Host host;
    QImage image(560, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        CurriculumPathView* v = host.view();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        QPainter p(&image);
        v->render(&p, QPoint(), QRegion(0, 0, 560, 900));
        p.end();
        benchmark::DoNotOptimize(image.bits());
        state.PauseTiming();
        delete v;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PathViewFirstPaint60Steps)->Unit(benchmark::kMillisecond);

// Building and laying out the view of 60 steps before its first frame.
void BM_PathViewBuild60Steps(benchmark::State& state) {
    Host host;
    for (auto _ : state) {
        CurriculumPathView* v = host.view();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(v);
        state.PauseTiming();
        delete v;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PathViewBuild60Steps)->Unit(benchmark::kMillisecond);

// Selecting a step and painting the unit it lies in.
void BM_SelectStepRepaintsItsUnit(benchmark::State& state) {
    Host host;
    CurriculumPathView* v = host.view();
    QCoreApplication::processEvents();
    QImage image(560, 1200, QImage::Format_ARGB32_Premultiplied);
    const CurriculumStep step = v->nodeFor(QStringLiteral("s21"))->step();
    // Every trail painted once, as on screen.
    for (UnitSegment* s : v->segments()) {
        QImage scratch(s->size(), QImage::Format_ARGB32_Premultiplied);
        s->trail()->render(&scratch);
    }
    QList<int> before;
    for (UnitSegment* s : v->segments()) before.append(s->trail()->paintCount());
    int others = 0;
    for (auto _ : state) {
        v->toggleStep(step);
        UnitSegment* own = v->segments()[4];
        QPainter p(&image);
        own->render(&p);
        p.end();
        benchmark::DoNotOptimize(image.bits());
        state.PauseTiming();
        v->toggleStep(step);
        state.ResumeTiming();
    }
    for (int i = 0; i < v->segments().size(); ++i)
        if (i != 4 && v->segments()[i]->trail()->paintCount() != before[i]) ++others;
    state.counters["other_units_repainted"] = others;
}
BENCHMARK(BM_SelectStepRepaintsItsUnit)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
