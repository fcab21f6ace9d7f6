// Building a junction session from a large bank, and the first paint of a trial.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "screens/boundary_practice/boundary_practice_screen.hpp"
#include "tv_design_tokens/fonts.hpp"
#include "widgets/practice/tests/fake_take_recorder.hpp"

using namespace tarvello::app;

namespace {

BoundaryBank bankOf(int n) {
    BoundaryBank bank{QStringLiteral("fr-FR"), QStringLiteral("liaison"), {}};
    const BoundaryRequirement kinds[] = {BoundaryRequirement::required, BoundaryRequirement::required,
                                         BoundaryRequirement::forbidden, BoundaryRequirement::optional};
    const char* levels[] = {"A1", "A2", "B1", "B2", "C1"};
    for (int i = 0; i < n; ++i) {
        BoundaryItem item;
        item.id = QStringLiteral("fr-%1").arg(i, 5, 10, QLatin1Char('0'));
        item.text = QStringLiteral("les amis arrivent %1").arg(i);
        item.level = QLatin1String(levels[i % 5]);
        item.ipaLinked = QStringLiteral("l e z a m i");
        item.ipaUnlinked = QStringLiteral("l e a m i");
        item.point = {0, QStringLiteral("z"), kinds[i % 4]};
        item.readings = BoundaryReadings{QStringLiteral("lé zami"), QStringLiteral("lé ami")};
        bank.items << item;
    }
    return bank;
}

void buildSession(benchmark::State& state) {
    const BoundaryBank bank = bankOf(2000);
    qint64 seed = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(buildBoundarySession(bank, 12, true, QStringLiteral("B1"), ++seed));
}
BENCHMARK(buildSession)->Unit(benchmark::kMillisecond);

// Building the screen on a trial and painting its first frame.
void firstPaint(benchmark::State& state) {
    const auto kind = BoundaryTrialKind(state.range(0));
    const BoundarySession session = buildBoundarySession(bankOf(40), 12, true, QStringLiteral("B1"), 3);
    BoundarySession one = session;
    one.trials.clear();
    for (const auto& t : session.trials)
        if (t.kind == kind) {
            one.trials << t;
            break;
        }
    QImage image(820, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        BoundaryPracticeScreenConfig c;
        c.session = one;
        c.language = QStringLiteral("fr-FR");
        c.takeOptions.makeRecorder = [] { return std::make_shared<practice_testing::FakeTakeRecorder>(); };
        BoundaryPracticeScreen screen(std::move(c));
        screen.resize(820, 900);
        QPainter p(&image);
        screen.render(&p);
    }
}
BENCHMARK(firstPaint)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tarvello::tokens::loadTvFonts(tarvello::tokens::tvFontFolders());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
