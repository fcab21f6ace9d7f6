// What the animated and painted controls cost per frame: one halo frame (blurred glow
// and three lobe layers), every flag at label size, and a whole vowel chart.
#include <benchmark/benchmark.h>

#include "data/language_registry.hpp"
#include "l10n/localization.hpp"
#include "testsupport/wait/settled.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/language/ipa_vowel_chart_view.hpp"
#include "widgets/language/language_flags.hpp"
#include "widgets/lobed_halo.hpp"

#include <QApplication>
#include <QImage>
#include <QPainter>

namespace tarvello::app {
namespace {

void BM_HaloFrame(benchmark::State& state) {
    const double outset = static_cast<double>(state.range(0));
    QImage image(QSize(160, 64) + QSize(2 * outset, 2 * outset), QImage::Format_ARGB32_Premultiplied);
    double phase = 0;
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter p(&image);
        LobedHaloPainter{.phase = phase, .outset = outset, .opacity = 1}.paint(p, QSizeF(image.size()));
        phase = std::fmod(phase + 0.01, 1.0);
    }
}
BENCHMARK(BM_HaloFrame)->Arg(12)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);

void BM_AllFlags(benchmark::State& state) {
    const QStringList codes = {"US", "GB", "AU", "FR", "RU", "ES", "MX", "DE", "LT", "NL", "IT", "PT", "AT",
                               "PL", "UA", "HU", "LV", "RO", "EE", "DK", "FI", "SE", "NO", "CZ", "HR", "SK",
                               "SI", "GR", "BR", "TR", "KR", "JP", "CN", "TW", "HK", "SA", "EG"};
    QImage image(22, 15, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        for (const QString& c : codes) {
            QPainter p(&image);
            paintFlag(p, c, QSizeF(22, 15), 0xFFD9D5C9);
        }
    }
    state.SetItemsProcessed(state.iterations() * codes.size());
}
BENCHMARK(BM_AllFlags)->Unit(benchmark::kMicrosecond);

void BM_VowelChart(benchmark::State& state) {
    settled(LanguageRegistry::ensureLoaded());
    QWidget root;
    tokens::TvThemeScope::install(&root, tokens::tvTheme());
    LocalizationScope scope(&root, AppLocale::fromTag(u"en"));
    auto* chart = new IpaVowelChart(
        {.selectedVowel = "i", .l1Code = "fr", .l2Code = "en-GB", .accentCode = "rp"}, &root);
    const int width = static_cast<int>(state.range(0));
    root.resize(width, chart->heightForWidth(width));
    chart->resize(root.size());
    chart->show();
    QImage image(chart->canvas()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        chart->canvas()->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    }
}
BENCHMARK(BM_VowelChart)->Arg(400)->Arg(760)->Unit(benchmark::kMicrosecond);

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
