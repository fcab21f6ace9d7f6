// What one new chunk of a long live take costs the recording body: the live words scored from
// a new stitched result (payload built and read back, matched to the words) and laid out, and
// the rail's caught errors filtered and drawn.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "l10n/localization.hpp"
#include "screens/capture/screen/capture_rail.hpp"
#include "screens/capture/screen/capture_transcript.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/review/transcript_block.hpp"

namespace tarvello::app {
namespace {

// A take of `words` words with a caught error on every tenth.
std::shared_ptr<const StitchedResult> liveTake(int words, int revision) {
    static const char* syllables[] = {"ba", "ke", "do", "fu", "li", "mo", "ne", "pa", "ri", "su", "to", "vi"};
    static const char* ipa[] = {"bɑ", "kɛ", "dɔ", "fu", "li", "mɔ", "nɛ", "pɑ", "ɹi", "su", "tɔ", "vi"};
    auto r = std::make_shared<StitchedResult>();
    for (int i = 0; i < words; ++i) {
        QString text, expected;
        for (int k = i, n = 0; n < 3; k /= 12, ++n) {
            text += QString::fromUtf8(syllables[k % 12]);
            expected += QString::fromUtf8(ipa[k % 12]);
        }
        r->words << text;
        r->expectedWordIpas << expected;
        r->actualWordIpas << (i % 5 == 0 ? QString(expected).replace(u'ɛ', u'e') : expected);
        if (i % 10 == 3) {
            AccentMarker m;
            m.wordIndex = i;
            m.word = text.toStdString();
            m.expectedIpa = expected.toStdString();
            m.actualIpa = QString(expected).replace(u'ɔ', u'o').toStdString();
            m.editDistance = 1;
            r->accentMarkers << m;
        }
    }
    r->stableWordCount = words - 3;
    r->totalDurationMs = words * 450 + revision;
    r->overallScore = 78;
    return r;
}

struct Root {
    Root() : texts(&widget, AppLocale::fromTag(u"en")) {
        tokens::TvThemeScope::install(&widget, tokens::tvTheme());
        widget.resize(1600, 900);
    }
    QWidget widget;
    LocalizationScope texts;
};

void BM_LiveTranscriptNewChunk(benchmark::State& state) {
    Root root;
    const int words = int(state.range(0));
    auto* transcript = new CaptureTranscript({}, &root.widget);
    int revision = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto result = liveTake(words, ++revision);
        state.ResumeTiming();
        transcript->setConfig({.words = result->words,
                               .stableWordCount = result->stableWordCount,
                               .result = result,
                               .live = true,
                               .targetLanguage = QStringLiteral("en-US")});
        transcript->block()->layoutFor(720);
    }
}
BENCHMARK(BM_LiveTranscriptNewChunk)->Arg(150)->Arg(600)->Unit(benchmark::kMillisecond);

void BM_RailCaughtErrors(benchmark::State& state) {
    Root root;
    auto* rail = new CaptureRail({}, &root.widget);
    int revision = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto result = liveTake(int(state.range(0)), ++revision);
        QList<AccentMarker> markers = result->accentMarkers;
        markers.last().editDistance = revision;  // a new list each time
        state.ResumeTiming();
        rail->setInputs({.languageCode = QStringLiteral("en-US"),
                         .utteranceScore = result->overallScore,
                         .stableWordCount = result->stableWordCount,
                         .accentMarkers = markers,
                         .isRecording = true});
    }
}
BENCHMARK(BM_RailCaughtErrors)->Arg(600)->Unit(benchmark::kMillisecond);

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
