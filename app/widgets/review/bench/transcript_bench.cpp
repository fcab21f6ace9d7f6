// What a long take's review costs: building and laying out the transcript of a 600-word take
// with phonetic lines, scores, stress and intonation, and painting it into a 1600 × 900 image.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>

#include "l10n/localization.hpp"
#include "tv_design_tokens/fonts.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/review/intonation_review.hpp"
#include "widgets/review/transcript_block.hpp"

namespace tarvello::app {
namespace {

// Distinct words, so no measurement is a repeat: "bakedo", "bakefu", ... with IPA to match.
// Takes of another `first` word have other words: 12^`syllableCount` in all.
TranscriptBlockConfig longTake(int words, int first = 0, int syllableCount = 3) {
    const int distinct = int(std::pow(12, syllableCount));
    static const char* syllables[] = {"ba", "ke", "do", "fu", "li", "mo", "ne", "pa", "ri", "su", "to", "vi"};
    static const char* ipa[] = {"bɑ", "kɛ", "dɔ", "fu", "li", "mɔ", "nɛ", "pɑ", "ɹi", "su", "tɔ", "vi"};
    static const char* endings[] = {"", "", "", "", ".", "", "", "?", "", ","};
    TranscriptBlockConfig c;
    for (int i = 0; i < words; ++i) {
        TranscriptWordData w;
        QString text, expected;
        for (int k = (first + i) % distinct, n = 0; n < syllableCount; k /= 12, ++n) {
            text += QString::fromUtf8(syllables[k % 12]);
            expected += QString::fromUtf8(ipa[k % 12]);
        }
        w.text = text + QString::fromUtf8(endings[i % 10]);
        w.index = i;
        w.expectedIpa = QStringLiteral("ˈ") + expected;
        w.heardIpa = i % 5 == 0 ? expected.replace(u'ɛ', u'e') : expected;
        w.score = 40 + (i * 37) % 60;
        w.feedbackKind = *w.score >= 75   ? FeedbackKind::ok
                         : *w.score >= 50 ? FeedbackKind::near
                                          : FeedbackKind::off;
        w.tooltip = QStringLiteral("Word score: %1 / 100").arg(*w.score);
        viz::IntonationWordMark m;
        m.startSemitones = (i % 7) - 3.0;
        m.endSemitones = (i % 5) - 2.0;
        m.medianSemitones = 0.5;
        m.peakSemitones = 3;
        m.aligned = true;
        m.sentenceIndex = i / 10;
        m.endsSentence = i % 10 == 4 || i % 10 == 7;
        w.intonation = m;
        c.words << w;
    }
    c.phonetics = true;
    c.stress = true;
    c.wordScores = true;
    c.intonationMode = IntonationDisplayMode::pattern7;
    c.targetLanguage = QStringLiteral("en-US");
    return c;
}

struct Root {
    Root() : texts(&widget, AppLocale::fromTag(u"en")) {
        tokens::TvThemeScope::install(&widget, tokens::tvTheme());
    }
    QWidget widget;
    LocalizationScope texts;
};

void BM_TranscriptBuildAndLayout(benchmark::State& state) {
    Root root;
    const TranscriptBlockConfig config = longTake(int(state.range(0)));
    auto* block = new TranscriptBlock({}, &root.widget);
    for (auto _ : state) {
        block->setConfig(config);
        block->layoutFor(1600);
    }
}
BENCHMARK(BM_TranscriptBuildAndLayout)->Arg(600)->Unit(benchmark::kMillisecond);

void BM_TranscriptPaint(benchmark::State& state) {
    Root root;
    auto* block = new TranscriptBlock(longTake(int(state.range(0))), &root.widget);
    block->resize(1600, 900);
    QImage image(1600, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        block->render(&image, QPoint(), QRegion(0, 0, 1600, 900), QWidget::RenderFlags());
    }
}
BENCHMARK(BM_TranscriptPaint)->Arg(600)->Unit(benchmark::kMillisecond);

void BM_TranscriptBuildLayoutAndPaint(benchmark::State& state) {
    Root root;
    const TranscriptBlockConfig config = longTake(int(state.range(0)));
    auto* block = new TranscriptBlock({}, &root.widget);
    block->resize(1600, 900);
    QImage image(1600, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        block->setConfig(config);
        image.fill(Qt::white);
        block->render(&image, QPoint(), QRegion(0, 0, 1600, 900), QWidget::RenderFlags());
    }
}
BENCHMARK(BM_TranscriptBuildLayoutAndPaint)->Arg(600)->Unit(benchmark::kMillisecond);

// A take none of whose words or phonetic runs were shaped before, so each run is shaped
// once: words of four syllables, a new 300 for each take (far more than one screen shows),
// 60 takes in all before any word comes back.
void BM_TranscriptFirstPaintOfUnseenTake(benchmark::State& state) {
    Root root;
    static int taken = 0;
    auto* block = new TranscriptBlock({}, &root.widget);
    block->resize(1600, 900);
    QImage image(1600, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        TranscriptBlockConfig take = longTake(int(state.range(0)), 300 * taken++, 4);
        state.ResumeTiming();
        block->setConfig(std::move(take));
        image.fill(Qt::white);
        block->render(&image, QPoint(), QRegion(0, 0, 1600, 900), QWidget::RenderFlags());
    }
}
BENCHMARK(BM_TranscriptFirstPaintOfUnseenTake)->Arg(600)->Iterations(12)->Unit(benchmark::kMillisecond);

// The word marks of a five-minute take: 600 words, 30 000 frames of 10 ms.
void BM_IntonationWordMarks(benchmark::State& state) {
    QStringList words;
    QList<PhonemeAlignment> alignments;
    for (int i = 0; i < 600; ++i) {
        words << (i % 12 == 11 ? QStringLiteral("end.") : QStringLiteral("word"));
        for (int p = 0; p < 4; ++p) {
            PhonemeAlignment a;
            a.wordIndex = i;
            a.startMs = i * 500 + p * 100;
            a.endMs = a.startMs + 100;
            alignments << a;
        }
    }
    QList<double> f0;
    for (int f = 0; f < 30000; ++f) f0 << (f % 40 < 6 ? 0.0 : 150 + 30 * std::sin(f / 50.0));
    for (auto _ : state) benchmark::DoNotOptimize(buildIntonationWordMarks(alignments, f0, 10, words));
}
BENCHMARK(BM_IntonationWordMarks)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvello::app

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The product's own fonts, as the App loads them: text shaping is much of a paint's cost.
    tarvello::tokens::loadTvFonts(tarvello::tokens::tvFontFolders());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
