// The home cards' first paint and the rings' entry frames: the hero card and the growth panel
// built and painted at their dashboard sizes over a year of scored takes (three a day), and one
// frame of the coach rings' entry animation.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "screens/home_cards/coach_rings.hpp"
#include "screens/home_cards/growth_panel.hpp"
#include "screens/home_cards/hero_card.hpp"
#include "screens/home_cards/tests/home_cards_fixture.hpp"
#include "tv_design_tokens/fonts.hpp"
#include "tv_design_tokens/tv_style.hpp"

namespace tarvello::app {
namespace {

using namespace home_cards_testing;

LearningGrowthPanel::Config yearOfTakes() {
    LearningGrowthPanel::Config c;
    c.now = QDateTime::currentDateTime();
    for (int d = 0; d < 365; ++d) {
        const QDateTime at = c.now.addDays(-d);
        auto& day = c.capturesByDay[at.date().toString(Qt::ISODate).toStdString()];
        for (int k = 0; k < 3; ++k) {
            Capture take;
            take.startedAt = at.addSecs(-600 * k).toUTC();
            take.score = 55 + (d * 7 + k * 11) % 40;
            day.push_back(take);
        }
    }
    c.recentCaptures = c.capturesByDay.rbegin()->second;
    c.ledgerBalances = std::map<std::string, std::int64_t>{{"path_xp", 1830}, {"crystal", 7}};
    return c;
}

void BM_HeroAndGrowthFirstPaint(benchmark::State& state) {
    CardsWindow window({1100, 520});
    const LearningGrowthPanel::Config history = yearOfTakes();
    const TodayWorkout today = workout({"review"});
    const DailyActivity activity = day(750, 2, 1);
    QImage image(1100, 520, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        auto* hero =
            new WorkoutHeroCard({.minutesLabel = QStringLiteral("6 / 15 min"), .workout = today}, &window);
        hero->setActivity(activity);
        auto* growth = new LearningGrowthPanel(history, &window);
        hero->setGeometry(0, 0, 648, 360);
        growth->setGeometry(668, 0, 432, 360);
        hero->show();
        growth->show();
        QPainter p(&image);
        hero->render(&p);
        growth->render(&p, QPoint(668, 0));
        p.end();
        benchmark::DoNotOptimize(image.constBits());
        state.PauseTiming();
        delete hero;
        delete growth;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HeroAndGrowthFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_RingEntryFrame(benchmark::State& state) {
    QImage image(132, 132, QImage::Format_ARGB32_Premultiplied);
    double t = 0;
    for (auto _ : state) {
        t = t >= 1 ? 0 : t + 0.05;
        image.fill(Qt::transparent);
        QPainter p(&image);
        CoachRingsPainter{{0.8 * t, 0.66 * t, 1.0 * t}, 1}.paint(p, image.size());
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_RingEntryFrame)->Unit(benchmark::kMicrosecond);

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
