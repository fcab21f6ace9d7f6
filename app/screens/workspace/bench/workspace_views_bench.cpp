// The phoneme map's first paint for a German inventory (45 sounds) with its vowel space at
// 1280 × 900, and one repaint of the capture screen's compact pace scale during a take.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "data/language_registry.hpp"
#include "screens/workspace/workspace_views.hpp"
#include "testsupport/wait/settled.hpp"
#include "widgets/scopes/app_scopes.hpp"
#include "widgets/take_summary/pace_bar.hpp"

namespace tarvello::app {
namespace {

void BM_PhonemeMapFirstPaint(benchmark::State& state) {
    settled(LanguageRegistry::ensureLoaded());
    QWidget window;
    AppScopes scopes(&window, AppLocale::fromTag(u"en"), {});
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(1280, 900);
    window.show();
    QImage frame(1280, 900, QImage::Format_ARGB32_Premultiplied);
    const SlipsByPhoneme slips{{"ʁ", 6}, {"ç", 2}, {"ʏ", 1}, {"øː", 4}};
    for (auto _ : state) {
        auto* map = new PhonemeMapScreen({.firstLanguage = "fr",
                                          .targetLanguage = "de-DE",
                                          .slips = slips,
                                          .drill = [](const QString&) {}},
                                         &window);
        map->setGeometry(0, 0, 1280, 900);
        map->show();
        frame.fill(Qt::transparent);
        QPainter p(&frame);
        map->render(&p);
        p.end();
        state.PauseTiming();
        delete map;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PhonemeMapFirstPaint)->Unit(benchmark::kMillisecond);

void BM_CompactPaceScaleRepaint(benchmark::State& state) {
    QWidget window;
    AppScopes scopes(&window, AppLocale::fromTag(u"en"), {});
    window.setAttribute(Qt::WA_DontShowOnScreen);
    auto* scale =
        new PaceScale({.wpm = 120, .paceScore = 80, .height = 5, .track = 3, .marker = 1.5}, &window);
    scale->setGeometry(0, 0, 240, 5);
    window.show();
    QImage frame(240, 5, QImage::Format_ARGB32_Premultiplied);
    int wpm = 60;
    for (auto _ : state) {
        wpm = wpm >= 220 ? 60 : wpm + 1;
        scale->setConfig({.wpm = wpm, .paceScore = 80, .height = 5, .track = 3, .marker = 1.5});
        QPainter p(&frame);
        scale->render(&p);
    }
}
BENCHMARK(BM_CompactPaceScaleRepaint)->Unit(benchmark::kMicrosecond);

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
