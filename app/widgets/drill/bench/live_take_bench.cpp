// The live take view while recording, 1600 × 900: one level sample arrives (240 kept), the card
// takes its new config and the whole view is painted into an image, as every sample does.
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

#include "l10n/localization.hpp"
#include "tv_design_tokens/fonts.hpp"
#include "tv_design_tokens/gallery_stage.hpp"
#include "widgets/drill/take_card.hpp"

namespace tarvello::app {
namespace {

// Each round walks the path of one tick: YourTakeCard::setConfig, then, because the view,
// sentence, phoneme and presence of a restart callback stay the same, updateLive() in place of a
// rebuild, then a full render of the stage. Changing one of those inside the loop would measure
// the building of widgets instead.
void BM_LiveTakeViewRepaintPerLevelSample(benchmark::State& state) {
    tokens::GalleryStage stage(tokens::Brightness::dark, 1600);
    LocalizationScope texts(&stage, AppLocale::fromTag(u"en"));
    stage.layout_->setContentsMargins(0, 0, 0, 0);
    YourTakeCard::Config c{.state = YourTakeState::recording,
                           .onRestart = [] {},
                           .sentence = {.id = QStringLiteral("th-1"),
                                        .text = QStringLiteral("I think three things through"),
                                        .ipa = QString::fromUtf8("aɪ θˈɪŋk θɹˈiː θˈɪŋz θɹˈuː")},
                           .targetPhoneme = QString::fromUtf8("θ"),
                           .targetDuration = std::chrono::milliseconds(6000)};
    for (int i = 0; i < 240; ++i) c.levels << 0.5 + 0.4 * std::sin(i / 4.0);
    auto* card = new YourTakeCard(c, &stage);
    stage.layout_->addWidget(card);
    stage.resize(1600, 900);
    // Polishing and layout happen here, ahead of the timed loop, so the first round doesn't pay
    // for them.
    stage.show();
    QApplication::processEvents();
    QImage image(1600, 900, QImage::Format_ARGB32_Premultiplied);
    int tick = 0;
    for (auto _ : state) {
        ++tick;
        // One out, one in keeps 240 levels. The wave still shares the former list, so the edit
        // detaches c.levels into a new buffer, which is the change LiveAmplitudeWave looks for.
        c.levels.removeFirst();
        c.levels << 0.5 + 0.4 * std::sin(tick / 4.0);
        // Steps of 80 ms wrap after 75 rounds (75 × 80 = 6000), so the take stays short of its
        // target and one word is current in each frame.
        c.elapsed = std::chrono::milliseconds((tick * 80) % 6000);
        card->setConfig(c);
        QPainter p(&image);
        stage.render(&p);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_LiveTakeViewRepaintPerLevelSample)->Unit(benchmark::kMillisecond);

// The level wave alone at 1600 wide with 240 levels (96 drawn).
void BM_LiveAmplitudeWavePaint(benchmark::State& state) {
    QList<double> levels;
    for (int i = 0; i < 240; ++i) levels << 0.5 + 0.4 * std::sin(i / 4.0);
    LiveAmplitudeWave wave({.levels = levels});
    wave.resize(1600, 132);
    QImage image(1600, 132, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        levels.removeFirst();
        levels << 0.3;
        wave.setConfig({.levels = levels});
        QPainter p(&image);
        wave.render(&p);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_LiveAmplitudeWavePaint)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarvello::app

int main(int argc, char** argv) {
    // Has to precede QApplication, whose constructor picks the platform plugin; offscreen lets the
    // program run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tarvello::tokens::loadTvFonts(tarvello::tokens::tvFontFolders());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
