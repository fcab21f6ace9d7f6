// The workout screen's first paint over a finished five-block plan with live rings and the encore
// card, and its repaint when the day's rings move (a library change makes the watcher read again,
// and the encore card repaints); the whole screen's paint alone for comparison.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "screens/workout/tests/workout_screen_fixture.hpp"
#include "screens/workout/workout_screen.hpp"
#include "tv_design_tokens/fonts.hpp"
#include "tv_design_tokens/tv_style.hpp"

namespace tarvello::app {
namespace {

using namespace workout_testing;

// Times three things over a finished plan in a 1100 by 860 window: building a screen up to its
// first picture, moving the rings and redrawing the encore card, and painting an unchanged screen.
// Each benchmark first spins the event loop until the encore shows, because activity and encore
// inputs reach the screen through futures. Pictures go into one image made before the loop, so its
// allocation is not timed.
TodayWorkout finishedFive() {
    TodayWorkout w = todayWith(fiveBlocks(), {"review", "path", "drill", "reading", "free"});
    // todayWith gives inProgress for any non-empty done set, even when all five blocks are in it.
    w.status = WorkoutPlanStatus::completed;
    return w;
}

// Must stay where it was built: the activity callback captures this and the screen is handed the
// address of revision.
struct Rig {
    explicit Rig(QWidget* parent) {
        WorkoutScreenEnv env;
        env.workout = finishedFive();
        env.readActivity = [this](const DailyActivityTargets&) {
            return QtFuture::makeReadyFuture(activity);
        };
        env.libraryRevision = &revision;
        env.encoreInputs = [] { return QtFuture::makeReadyFuture(encoreInputs()); };
        screen = new WorkoutScreen(std::move(env), parent);
    }
    DailyActivity activity = day(540, 1, 1);
    Notifier<std::int64_t> revision{0};
    // Owned by the parent widget, so the rig's end does not delete it.
    WorkoutScreen* screen;
};

bool encoreShown(const WorkoutScreen* s) {
    return !s->findChildren<QWidget*>(QStringLiteral("workout-encore-sound.drill")).isEmpty() ||
           !s->encore().isEmpty();
}

void BM_WorkoutScreenFirstPaint(benchmark::State& state) {
    ScreenWindow window({1100, 860});
    QImage image(1100, 860, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        auto rig = std::make_unique<Rig>(&window);
        rig->screen->setGeometry(0, 0, 1100, 860);
        rig->screen->show();
        while (!encoreShown(rig->screen)) QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QPainter p(&image);
        rig->screen->render(&p);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
        state.PauseTiming();
        // The rig leaves the screen to the window, so without this each iteration would add
        // another one; clearing up is kept out of the time.
        delete rig->screen;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WorkoutScreenFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_WorkoutScreenRingUpdate(benchmark::State& state) {
    ScreenWindow window({1100, 860});
    QImage image(1100, 860, QImage::Format_ARGB32_Premultiplied);
    Rig rig(&window);
    rig.screen->setGeometry(0, 0, 1100, 860);
    rig.screen->show();
    while (!encoreShown(rig.screen)) QCoreApplication::processEvents();
    int spoken = 540;
    for (auto _ : state) {
        // Runs 570, 600 and so on to 1410, then back to 540. Each value differs from the one
        // before, so the wait below cannot end on the previous reading.
        spoken = spoken >= 1400 ? 540 : spoken + 30;
        rig.activity = day(spoken, 1, 1);
        // Raised after the activity is replaced, so the read it sets off finds the new day; at 570
        // the loop then waits for 570000 ms.
        rig.revision.set(rig.revision.value() + 1);
        while (rig.screen->activity().spokenMs != spoken * 1000LL) QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // What a ring update repaints: the encore card with the ring lines.
        QWidget* card = rig.screen->findChild<QWidget*>(QStringLiteral("workout-encore"));
        QPainter p(&image);
        card->render(&p);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_WorkoutScreenRingUpdate)->Unit(benchmark::kMillisecond)->Iterations(100);

// The paint alone, for comparison with the update.
void BM_WorkoutScreenPaintOnly(benchmark::State& state) {
    ScreenWindow window({1100, 860});
    QImage image(1100, 860, QImage::Format_ARGB32_Premultiplied);
    Rig rig(&window);
    rig.screen->setGeometry(0, 0, 1100, 860);
    rig.screen->show();
    while (!encoreShown(rig.screen)) QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        QPainter p(&image);
        rig.screen->render(&p);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_WorkoutScreenPaintOnly)->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace
}  // namespace tarvello::app

int main(int argc, char** argv) {
    // Comes before the style, the fonts and any widget, which need the application. It also takes
    // Qt's own options out of argv before the benchmark library parses the rest.
    QApplication app(argc, argv);
    QApplication::setStyle(new tarvello::tokens::TvProxyStyle);
    tarvello::tokens::loadTvFonts(tarvello::tokens::tvFontFolders());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
