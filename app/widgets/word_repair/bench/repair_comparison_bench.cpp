// What a repair take costs from the analysis arriving to the comparison on screen: the panel
// scores the take, keeps it (no store: the host's save is not the panel's cost), rebuilds its
// correction row with the result card and the aligned lane, lays it out and paints it into a
// 1600 × 900 image. The take's envelope comes from the shared cache, as it does once the take
// was drawn anywhere; recording the take is outside the measure.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QTemporaryDir>

#include "engine/client/async.hpp"
#include "tv_design_tokens/fonts.hpp"
#include "widgets/word_coach/bench/word_coach_bench_support.hpp"
#include "widgets/word_coach/tests/word_clip_pad.hpp"
#include "widgets/word_repair/repair_comparison.hpp"
#include "widgets/word_repair/tests/repair_test_support.hpp"

namespace tarvello::app {
namespace {

using namespace repair_testing;

void settle(int ms) {
    QDeadlineTimer t(ms);
    while (!t.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

void BM_RepairTakeAnalysisToComparisonPainted(benchmark::State& state) {
    testing_support::WordClipPadConfig pad(120);
    bench::WordCoachBenchRoot root;
    QTemporaryDir dir;
    const QString wav = takeWav(dir.path(), "take");
    const QString ipa = QStringLiteral("ɪ n t ɚ n æ ʃ ə n ə l i");
    const WordAttemptAnalysis take = takeOf(ipa, QStringLiteral("ɪ n t ɚ n æ s ə n ə l i"), 74, wav);
    auto recorder = std::make_shared<FakeTakeRecorder>();
    SingleWordRepairPanelConfig c;
    c.seed.word = "international";
    c.seed.expectedIpa = ipa.toStdString();
    c.seed.l2Code = "en-US";
    c.seed.l1Code = "ru";
    c.seed.missedPhonemes = {"ʃ"};
    c.recorder = recorder;
    c.originalScore = 52;
    c.playerFactory = [] { return std::make_shared<testing::FakeHistoryPlayer>(); };
    c.sessionId = QStringLiteral("wc-bench");
    c.skipLabel = QStringLiteral("Skip word");
    auto* panel = new SingleWordRepairPanel(std::move(c), &root.widget);
    panel->setGeometry(0, 0, 1600, 900);
    root.widget.show();
    QImage image(1600, 900, QImage::Format_ARGB32_Premultiplied);
    // One take first, so the envelope of its file is cached.
    recorder->takes.push_back(take);
    panel->startRecording();
    settle(20);
    panel->stopAndScore();
    settle(500);
    for (auto _ : state) {
        state.PauseTiming();
        recorder->takes.push_back(take);
        panel->startRecording();
        settle(5);
        const std::size_t before = panel->attempts().size();
        state.ResumeTiming();
        panel->stopAndScore();
        while (panel->attempts().size() == before) QCoreApplication::processEvents();
        QCoreApplication::processEvents();  // the new row is shown on the loop's next turn
        image.fill(Qt::white);
        panel->render(&image, QPoint(), QRegion(0, 0, 1600, 900), QWidget::RenderFlags());
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    delete panel;
}
BENCHMARK(BM_RepairTakeAnalysisToComparisonPainted)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvello::app

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tarvello::tokens::loadTvFonts(tarvello::tokens::tvFontFolders());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
