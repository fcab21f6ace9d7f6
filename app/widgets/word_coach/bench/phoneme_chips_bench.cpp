// What opening a long word's sounds costs: building the chips of a 14-phoneme word with the wide
// card of its slipped sound open, laying them out and painting them into a 1600 × 900 image.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include "l10n/localization.hpp"
#include "tv_design_tokens/fonts.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/word_coach/bench/word_coach_bench_support.hpp"
#include "widgets/word_coach/phoneme_short_card.hpp"

namespace tarvello::app {
namespace {

void BM_PhonemeChipsFirstPaintWithWideCard(benchmark::State& state) {
    bench::WordCoachBenchRoot root;
    const QList<WordCoachPhoneme> phonemes =
        bench::soundsWithOneSlip({"ɪ", "n", "t", "ɚ", "n", "æ", "ʃ", "ə", "n", "ə", "l", "ɪ", "t", "i"}, 6);
    QImage image(1600, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        auto* view = new PhonemeChipsWithDetail(
            {.phonemes = phonemes,
             .language = {QStringLiteral("ru"), QStringLiteral("en"), QStringLiteral("en-US")},
             .showHelp = true,
             .onPlayPhoneme = [](int) {}},
            &root.widget);
        view->setGeometry(0, 0, 1600, 900);
        image.fill(Qt::white);
        view->render(&image, QPoint(), QRegion(0, 0, 1600, 900), QWidget::RenderFlags());
        state.PauseTiming();
        delete view;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PhonemeChipsFirstPaintWithWideCard)->Unit(benchmark::kMillisecond);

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
