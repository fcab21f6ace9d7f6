// Building today's kana set over the whole chart with progress for every unit (what the launcher
// does before the screen opens), and the first paint of the Korean syllable table of 19 × 21
// cells at 720 px, built and drawn whole into an image.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "screens/syllable_practice/syllable_grid_screen.hpp"
#include "services/exercises/kana_set.hpp"
#include "widgets/scopes/app_scopes.hpp"

namespace tarvello::app {
namespace {

// Only the buildKanaSet call is timed; the progress map is filled beforehand. The date and the
// first seed are fixed, so runs see the same data, while the seed grows with each iteration so
// that one lucky draw is not measured over and over.
void BM_KanaSetOverTheWholeChart(benchmark::State& state) {
    const FsrsTime now = std::chrono::sys_days(std::chrono::year(2026) / 3 / 1);
    KanaProgressMap progress;
    int i = 0;
    for (const KanaChartCell& cell : allKanaChartCells()) {
        KanaUnitProgress p = KanaUnitProgress::fresh(cell.kana);
        p.stage = static_cast<KanaUnitStage>(i++ % 6);
        p.card = FsrsCard::initial(now);
        // i has already been raised by the stage line, so the first three cells fall due at now,
        // one hour later and one hour earlier, and the pattern repeats.
        p.card->due = now + std::chrono::hours((i % 3) - 1);
        progress[cell.kana] = p;
    }
    const auto playable = [](const KanaChartCell& c) { return kanaAudioBankId(c).has_value(); };
    qint64 seed = 20260301;
    for (auto _ : state) benchmark::DoNotOptimize(buildKanaSet(12, playable, progress, seed++, now));
}
BENCHMARK(BM_KanaSetOverTheWholeChart)->Unit(benchmark::kMicrosecond);

// Unicode orders Hangul syllables by initial, vowel and final, with 28 finals per pair, so steps
// of 28 give the syllables without a final: "3-4" is 0xAC00 + 67 * 28, which is 더. Row and column
// texts in an entry must equal those in rows and columns.
SyllableGrid koreanTable() {
    SyllableGrid g;
    g.language = "ko-KR";
    for (int v = 0; v < 21; ++v) g.columns << QString(QChar(0x314F + v));
    for (int c = 0; c < 19; ++c) {
        const QString row = QString::number(c);
        g.rows << row;
        for (int v = 0; v < 21; ++v)
            g.entries.append({.id = QStringLiteral("%1-%2").arg(c).arg(v),
                              .grapheme = QString(QChar(0xAC00 + (c * 21 + v) * 28)),
                              .row = row,
                              .column = g.columns[v],
                              .asset = "x.wav"});
    }
    return g;
}

void BM_KoreanSyllableTableFirstPaint(benchmark::State& state) {
    QWidget window;
    AppScopes scopes(&window, AppLocale::fromTag(u"en"), {});
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(720, 900);
    window.show();
    const SyllableGrid grid = koreanTable();
    QImage frame(720, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // A new table per iteration keeps each paint a first one. Both ids must follow the "%1-%2"
        // form of koreanTable.
        auto* table = new SyllableTable({.grid = grid, .currentId = "0-0", .peekedId = "3-4"}, &window);
        table->setGeometry(0, 0, 720, table->heightForWidth(720));
        table->show();
        frame.fill(Qt::transparent);
        QPainter p(&frame);
        table->render(&p);
        // Finishes the drawing inside the timed part and releases the image before the next fill.
        p.end();
        // Deleting the table and flushing deferred deletes is left out of the time, yet done every
        // round so that old widgets do not pile up in the window.
        state.PauseTiming();
        delete table;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_KoreanSyllableTableFirstPaint)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvello::app

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plugin when constructed; with it the
    // benchmarks run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
