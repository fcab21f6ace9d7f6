// The live karaoke line of a 20-word phrase: one cursor step's states and repaint.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "screens/phrase_practice/phrase_practice_screen.hpp"
#include "widgets/review/transcript_block.hpp"

namespace tarvello::app {
namespace {

void BM_KaraokeRepaintPerCursorStep(benchmark::State& state) {
    SentenceDrillItem item;
    item.id = QStringLiteral("long");
    item.text = QStringLiteral(
        "The quick brown fox jumps over the lazy dog while the small red hen sings softly in the warm "
        "morning");
    TranscriptBlockConfig c;
    c.words = phraseKaraokeWords(item, 0, true);
    c.maxWidth = 720;
    // Built and shown once outside the loop, so the timing covers a step on a live widget and not
    // its construction.
    TranscriptBlock block(c);
    block.resize(720, 200);
    block.show();
    QImage target(720, 200, QImage::Format_ARGB32_Premultiplied);
    int cursor = 0;
    for (auto _ : state) {
        // Runs 1, 2 … 20, 0 and round again: with 20 words that is every cursor from nothing read
        // to all read, 21 positions in turn.
        cursor = (cursor + 1) % 21;
        TranscriptBlockConfig next = block.config();
        next.words = phraseKaraokeWords(item, cursor, true);
        block.setConfig(std::move(next));
        // Painting into an image forces the repaint within the iteration instead of leaving it to
        // the event loop.
        block.render(&target);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_KaraokeRepaintPerCursorStep)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvello::app

int main(int argc, char** argv) {
    // Qt needs the application object before any widget exists, and the benchmark body creates
    // one.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
