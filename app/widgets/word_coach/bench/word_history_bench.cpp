// What showing a word's history of 50 entries costs once the takes' envelopes are cached: the
// paint of its first page of 15 tiles into an image, and a new section built, laid out and
// painted (the dialog opening on another word of the same takes).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include "l10n/localization.hpp"
#include "tv_design_tokens/fonts.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/take_review/tests/fake_history_player.hpp"
#include "widgets/take_review/tests/wav_fixtures.hpp"
#include "widgets/word_coach/occurrence_mini_waveform.hpp"
#include "widgets/word_coach/word_history_section.hpp"

namespace tarvello::app {
namespace {

struct HistoryBenchRoot {
    HistoryBenchRoot() : texts(&widget, AppLocale::fromTag(u"en")) {
        tokens::TvThemeScope::install(&widget, tokens::tvTheme());
        widget.resize(600, 2400);
    }
    QWidget widget;
    LocalizationScope texts;
};

void spinHistory(const std::function<bool()>& done) {
    for (int i = 0; i < 4000 && !done(); ++i) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

WordHistorySectionConfig fiftyEntries(const QStringList& takes) {
    WordHistorySectionConfig c;
    c.language = QStringLiteral("en-US");
    c.player = std::make_shared<testing::FakeHistoryPlayer>();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < 40; ++i) {
        WordOccurrenceRow o;
        o.captureId = i + 1;
        o.wordIndex = 2;
        o.expectedIpa = "θ ɪ ŋ k";
        o.actualIpa = i % 2 ? "s ɪ ŋ k" : "θ ɪ ŋ k";
        o.score = 50 + i;
        o.failedPhonemes = {"θ"};
        o.audioPath = takes[i % takes.size()].toStdString();
        o.start = std::chrono::milliseconds(5'000);
        o.end = std::chrono::milliseconds(5'600);
        o.captureStartedAt = now.addSecs(-3600 * (i + 1));
        c.occurrences.push_back(o);
    }
    for (int i = 0; i < 10; ++i) {
        WordRepairAttempt a;
        a.id = 100 + i;
        a.sessionId = "wc-1";
        a.attemptNumber = i + 1;
        a.status = WordRepairStatus::passed;
        a.score = 80;
        a.audioPath = takes[i % takes.size()].toStdString();
        a.createdAt = now.addSecs(-1800 * (2 * i + 1));
        c.attempts.push_back(a);
    }
    return c;
}

// The tiles' bars, by key: OccurrenceMiniWaveform has no Q_OBJECT, so findChildren cannot cast to it.
std::vector<const OccurrenceMiniWaveform*> historyWaves(const QWidget& section) {
    std::vector<const OccurrenceMiniWaveform*> out;
    for (const QWidget* w : section.findChildren<QWidget*>("word-history-wave"))
        if (const auto* wave = dynamic_cast<const OccurrenceMiniWaveform*>(w)) out.push_back(wave);
    return out;
}

bool wavesLoaded(const WordHistorySection& section) {
    for (const auto* wave : historyWaves(section))
        if (wave->isVisibleTo(&section) && wave->envelope().empty()) return false;
    return true;
}

struct HistoryBenchTakes {
    QTemporaryDir dir;
    QStringList takes;
    HistoryBenchTakes() {
        for (int i = 0; i < 8; ++i)
            takes << testing::writeFile(dir.filePath(QStringLiteral("take%1.wav").arg(i)),
                                        testing::toneWav(4'000, 3'000 + 500 * i, 4'000));
    }
};

void BM_WordHistoryFirstPagePaintOf50Entries(benchmark::State& state) {
    HistoryBenchTakes files;
    HistoryBenchRoot root;
    auto* section = new WordHistorySection(fiftyEntries(files.takes), &root.widget);
    section->setGeometry(0, 0, 600, 2400);
    root.widget.show();
    spinHistory([&] { return wavesLoaded(*section); });
    if (!wavesLoaded(*section)) {
        state.SkipWithError("the envelopes never loaded");
        return;
    }
    QImage image(600, 2400, QImage::Format_ARGB32_Premultiplied);
    if (const QString png = qEnvironmentVariable("TARVELLO_BENCH_PNG"); !png.isEmpty()) {
        image.fill(Qt::white);
        section->render(&image);
        image.save(png);
    }
    for (auto _ : state) {
        image.fill(Qt::white);
        section->render(&image);
    }
}
BENCHMARK(BM_WordHistoryFirstPagePaintOf50Entries)->Unit(benchmark::kMillisecond);

void BM_WordHistoryBuildLayoutAndPaintOf50Entries(benchmark::State& state) {
    HistoryBenchTakes files;
    HistoryBenchRoot root;
    root.widget.show();
    {
        // The envelopes loaded once, as an earlier opening of the dialog left them.
        WordHistorySection warm(fiftyEntries(files.takes), &root.widget);
        warm.show();
        spinHistory([&] { return wavesLoaded(warm); });
    }
    QImage image(600, 2400, QImage::Format_ARGB32_Premultiplied);
    const WordHistorySectionConfig config = fiftyEntries(files.takes);
    for (auto _ : state) {
        auto* section = new WordHistorySection(config, &root.widget);
        section->setGeometry(0, 0, 600, 2400);
        section->show();
        image.fill(Qt::white);
        section->render(&image);
        state.PauseTiming();
        delete section;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WordHistoryBuildLayoutAndPaintOf50Entries)->Unit(benchmark::kMillisecond);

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
