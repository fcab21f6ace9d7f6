// Painting the review body of a generated 5-minute take at 1600 × 900, and one zoom
// or scrub step of the review (state update, layout and repaint) at that size.
#include "../tests/generated_take.hpp"

#include "tv_design_tokens/fonts.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "tv_viz/viz/waveform_body.hpp"
#include "tv_viz/viz/waveform_review.hpp"
#include "tv_viz/viz/waveform_review_state.hpp"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace tarvello::viz {
namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 900;

const std::shared_ptr<PhonemesSource>& take() {
    static const auto t = testing::generatedTake(300);
    return t;
}

// The band that makes the whole body 900 high with both rows and the expected line.
std::optional<double> band() {
    return kHeight - (waveBodyPaintHeight(0.0, take()->segments, true, true));
}

void paintOnce(const WaveBodySource& src, const WaveBodyInput& in, QImage& img) {
    const auto colors = WaveBodyColors::of(nullptr);
    img.fill(Qt::white);
    QPainter p(&img);
    paintWaveBody(p, layoutWaveBody(src, in, colors, kWidth), colors);
}

// Arg: the zoom level.
void BM_PaintBody(benchmark::State& state) {
    const WaveBodySource src(take());
    QImage img(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    WaveBodyInput in;
    in.bandHeight = band();
    const double z = static_cast<double>(state.range(0));
    in.viewStart = 0.4;
    in.viewEnd = 0.4 + 1 / z;
    in.playhead = 0.5;
    in.selStart = 0.41;
    in.selEnd = 0.42;
    for (auto _ : state) paintOnce(src, in, img);
    // What the review keeps between frames: the body's layer at 1x (4 times this at 2x).
    QImage layer;
    renderWaveBodyLayer(layer, layoutWaveBody(src, in, WaveBodyColors::of(nullptr), kWidth),
                        WaveBodyColors::of(nullptr), 1.0);
    state.counters["layer_MiB"] = static_cast<double>(layer.sizeInBytes()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_PaintBody)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

// Layout alone: bars, words, labels and the pitch runs, without painting.
void BM_LayoutBody(benchmark::State& state) {
    const WaveBodySource src(take());
    WaveBodyInput in;
    in.bandHeight = band();
    in.viewStart = 0.4;
    in.viewEnd = 0.4 + 1 / static_cast<double>(state.range(0));
    const auto colors = WaveBodyColors::of(nullptr);
    for (auto _ : state) benchmark::DoNotOptimize(layoutWaveBody(src, in, colors, kWidth));
}
BENCHMARK(BM_LayoutBody)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);

WaveBodyInput inputOf(const WaveformReviewState& s) {
    WaveBodyInput in;
    in.bandHeight = band();
    in.viewStart = s.viewStart;
    in.viewEnd = s.viewEnd;
    in.selStart = s.selStart;
    in.selEnd = s.selEnd;
    in.looping = s.looping;
    in.playhead = (s.playheadFraction() - s.viewStart) / (s.viewEnd - s.viewStart);
    return in;
}

void BM_ZoomStep(benchmark::State& state) {
    app::FakeClock clock;
    WaveformReviewConfig c;
    c.source = take();
    WaveformReviewState s(c, clock);
    s.player().seek(Micros{150'000'000});
    const WaveBodySource src(take());
    QImage img(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    bool in = true;
    for (auto _ : state) {
        if (s.zoom >= 16) in = false;
        if (s.zoom <= 1) in = true;
        in ? s.zoomIn() : s.zoomOut();
        paintOnce(src, inputOf(s), img);
    }
}
BENCHMARK(BM_ZoomStep)->Unit(benchmark::kMillisecond);

// Arg: the zoom level the scrub runs at.
void BM_ScrubStep(benchmark::State& state) {
    app::FakeClock clock;
    WaveformReviewConfig c;
    c.source = take();
    WaveformReviewState s(c, clock);
    s.setZoom(static_cast<double>(state.range(0)), 0.5);
    const WaveBodySource src(take());
    QImage img(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    double x = 0.3;
    for (auto _ : state) {
        x = x > 0.7 ? 0.3 : x + 0.0037;
        s.scrubberSeek(x);
        paintOnce(src, inputOf(s), img);
    }
}
BENCHMARK(BM_ScrubStep)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);

// The real review widget at 1600 wide: one step (Arg 0: a scrub, the body's layer
// cached; Arg 1: a zoom step, the layer redrawn) and the repaint of the whole review.
void BM_ReviewWidgetStep(benchmark::State& state) {
    app::FakeClock clock;
    QWidget root;
    tokens::TvThemeScope::install(&root, tokens::tvTheme());
    WaveformReviewConfig c;
    c.source = take();
    c.bandHeight = band();
    auto* review = new WaveformReview(c, &root, clock);
    root.resize(kWidth, kHeight + 200);
    review->resize(kWidth, kHeight + 200);
    root.show();
    QCoreApplication::processEvents();
    QImage img(root.size(), QImage::Format_ARGB32_Premultiplied);
    auto& s = review->state();
    double x = 0.3;
    bool in = true;
    for (auto _ : state) {
        if (state.range(0) == 0) {
            x = x > 0.7 ? 0.3 : x + 0.0037;
            s.scrubberSeek(x);
        } else {
            if (s.zoom >= 16) in = false;
            if (s.zoom <= 1) in = true;
            in ? s.zoomIn() : s.zoomOut();
        }
        review->render(&img);
    }
}
BENCHMARK(BM_ReviewWidgetStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvello::viz

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tarvello::tokens::loadTvFonts(tarvello::tokens::tvFontFolders());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
