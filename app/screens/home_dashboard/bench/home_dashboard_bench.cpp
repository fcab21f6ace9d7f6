// The home dashboard's first paint and its load: the body built from a loaded record of a year
// of history (84 calendar days, 3 recent takes, 3 of each top error, a plan, a challenge, a
// path) and painted at 1280 × 900; one full load over a real learner database holding a year of
// takes and practice events; and Home after a click over 5,000 and 20,000 takes (load, body,
// paint).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <functional>

#include "screens/home_dashboard/home_screen.hpp"
#include "screens/home_dashboard/tests/home_dashboard_fixture.hpp"
#include "services/activity/learner_activity.hpp"
#include "tv_design_tokens/fonts.hpp"
#include "tv_design_tokens/tv_style.hpp"

namespace tarvello::app {
namespace {

using namespace home_dashboard_testing;

HomeScreenData yearRecord() {
    const QDateTime now = QDateTime::currentDateTime();
    HomeScreenData d;
    d.dashboard = yearOfHistory(now);
    d.textbook = randomCuratedTextbook();
    TodayWorkout w;
    w.dayKey = now.date().toString(Qt::ISODate);
    w.plan.blocks.resize(4);
    d.todayWorkout = w;
    d.balances = std::map<std::string, std::int64_t>{{"path_xp", 1830}, {"crystal", 7}};
    Challenge c;
    c.target = 5;
    c.progress = 2;
    d.activeChallenge = c;
    d.path = previewCurriculumFor(QStringLiteral("fr-FR"));
    return d;
}

// Home's body on a 1280 × 900 window whose library is held (the body shows what it is given):
// each iteration times `shown` (what the body gets, read or ready), the body built from it and
// its paint.
void timeBodies(benchmark::State& state, const std::function<HomeScreenData()>& shown, bool textbooks) {
    DashWindow window({1280, 900});
    Notifier<std::int64_t> revision{0}, economy{0};
    HomeScreen::Env env;
    env.steps.openLibrary = [] {
        return QtFuture::makeExceptionalFuture<HomeLoadSteps::Library>(
            std::make_exception_ptr(std::runtime_error("held")));
    };
    env.libraryRevision = &revision;
    env.economyRevision = &economy;
    if (textbooks) env.featureEnabled = [](const QString& f) { return f == u"library.textbooks"; };
    QImage image(1280, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        auto* screen = new HomeScreen(env, &window);
        screen->setGeometry(0, 0, 1280, 900);
        screen->show();
        waitFor([&] { return screen->loadsInFlight() == 0; });
        state.ResumeTiming();
        screen->showRecord(shown());
        QPainter p(&image);
        screen->render(&p);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
        state.PauseTiming();
        delete screen;
        settle();
        state.ResumeTiming();
    }
}

void BM_DashboardFirstPaint(benchmark::State& state) {
    const HomeScreenData record = yearRecord();
    timeBodies(
        state, [&record] { return record; }, true);
}
BENCHMARK(BM_DashboardFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(30);

// A real learner database of `takes` takes over the last `days` days, every day practised (the
// longest streak there is) with a drill's practice event.
void fillHistory(LearnerAccount& learner, const ActiveWorkspace& w, int takes, int days) {
    auto library = await(learner.open());
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < takes; ++i) {
        const int d = i % days;
        Capture c = take(0, "Take", 40, 60 + i % 30, now.addDays(-d).addSecs(-300 - 60 * (i / days)));
        c.id.reset();
        c.workspaceId = w.id.toStdString();
        c.l1Code = w.l1Code.toStdString();
        c.l2Code = w.l2Code.toStdString();
        await(library->addCapture(c));
        if (i >= days) continue;
        LearnerActivity a;
        a.activityKind = QStringLiteral("exercise");
        a.source = QStringLiteral("sound_drill");
        a.at = now.addDays(-d).addSecs(-900);
        a.seconds = 240;
        a.spokenMs = 200'000;
        a.items = 6;
        a.tier = ExerciseTier::sound;
        a.workspaceId = w.id;
        a.l2Code = w.l2Code;
        await(library->insertUsageEvent("practice_activity", a.at, "bench", a.toUsagePayload()));
    }
    await(library->close());
}

HomeLoadSteps stepsOf(LearnerAccount& learner) {
    return appHomeLoadSteps(
        learner.account, [&learner] { return learner.open(); },
        [](const QString&, const nlohmann::ordered_json&) { return QtFuture::makeReadyFuture(); });
}

void BM_LoadOnARealDatabase(benchmark::State& state) {
    LearnerAccount learner;
    const ActiveWorkspace w = ActiveWorkspace::fromSettings(*learner.store);
    fillHistory(learner, w, 365, 365);
    const HomeLoadSteps steps = stepsOf(learner);
    for (auto _ : state) {
        const HomeScreenData d = await(loadHomeScreenData(steps, w, 15, QStringLiteral("B1"), std::nullopt));
        benchmark::DoNotOptimize(d.dashboard.streak);
    }
}
BENCHMARK(BM_LoadOnARealDatabase)->Unit(benchmark::kMillisecond)->Iterations(20);

// Home as the learner sees it after a click, over a real database of `takes` takes, 14 a day: the
// load, the body built from it and its paint.
void BM_HomeOverALongHistory(benchmark::State& state) {
    const int takes = static_cast<int>(state.range(0));
    const int days = std::max(1, takes / 14);
    LearnerAccount learner;
    const ActiveWorkspace w = ActiveWorkspace::fromSettings(*learner.store);
    fillHistory(learner, w, takes, days);
    const HomeLoadSteps steps = stepsOf(learner);
    int streak = 0;
    timeBodies(
        state,
        [&] {
            HomeScreenData d = await(loadHomeScreenData(steps, w, 15, QStringLiteral("B1"), std::nullopt));
            streak = d.dashboard.streak;
            return d;
        },
        false);
    if (streak < days - 1) state.SkipWithError("the history is not one streak");
}
BENCHMARK(BM_HomeOverALongHistory)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace tarvello::app

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setStyle(new tarvello::tokens::TvProxyStyle);
    tarvello::tokens::loadTvFonts(tarvello::tokens::tvFontFolders());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
