// What one animation frame of the debrief costs at 1600 × 900: the flawless verdict page with
// its score ring and 40 pieces of confetti, drawn whole at the next entrance progress; and
// the confetti alone over the same box.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "screens/practice_session/debrief_graphics.hpp"
#include "screens/practice_session/session_debrief_flow.hpp"
#include "tv_design_tokens/theme_scope.hpp"

namespace tarvello::app {
namespace {

SessionDebriefFacts benchFlawlessFacts() {
    SessionDebriefFacts f;
    f.credited = f.passed = f.scored = 8;
    f.averageScore = 97;
    f.counted = true;
    f.seed = 987654;
    return f;
}

void BM_DebriefVerdictFrame(benchmark::State& state) {
    QWidget window;
    tokens::TvThemeScope::install(&window, tokens::tvTheme());
    auto* layout = new QVBoxLayout(&window);
    const SessionDebriefFacts facts = benchFlawlessFacts();
    // The flow is built without a parent; addWidget hands it to the window, which deletes it when
    // the function ends.
    auto* flow = new SessionDebriefFlow(facts, composeDebrief(facts), {});
    layout->addWidget(flow);
    window.resize(1600, 900);
    // Must be set before show(): the window then counts as shown and is laid out without appearing
    // on a screen.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    QCoreApplication::processEvents();
    // The entrance animations would move the progress by themselves; once they are stopped, the
    // loop alone sets it.
    for (auto* a : window.findChildren<QVariantAnimation*>()) a->stop();
    DebriefPage* page = flow->currentPage();
    QImage frame(1600, 900, QImage::Format_ARGB32_Premultiplied);
    double t = 0;
    for (auto _ : state) {
        // The step is added first, so the run starts at 1/66; after a frame at 1 or above the next
        // one restarts at 0.
        t = t >= 1 ? 0 : t + 1.0 / 66;  // 60 frames over the 1.1 s entrance
        page->setProgress(t);
        // render() paints over what the image holds, so the previous frame has to be wiped.
        frame.fill(Qt::transparent);
        QPainter p(&frame);
        window.render(&p);
    }
    // Read after the timed loop; a page without confetti reports 0.
    state.counters["pieces"] = page->confetti() ? page->confetti()->pieceCount() : 0;
}

void BM_DebriefConfettiFrame(benchmark::State& state) {
    QImage frame(1600, 900, QImage::Format_ARGB32_Premultiplied);
    double t = 0;
    for (auto _ : state) {
        t = t >= 1 ? 0 : t + 1.0 / 66;
        frame.fill(Qt::transparent);
        QPainter p(&frame);
        paintDebriefConfetti(p, frame.size(), 987654, 40, t);
    }
}

BENCHMARK(BM_DebriefVerdictFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DebriefConfettiFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarvello::app

int main(int argc, char** argv) {
    // Qt reads the platform name while QApplication is constructed, so the variable has to be set
    // before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
