// Annotating a practice text: tone targets, sandhi and pinyin for 2,000 characters.

#include <benchmark/benchmark.h>

#include "tone/pinyin_annotation.hpp"

using namespace tarvello::app;

namespace {

// Whole copies of the sentence are appended until the text is long enough, then the surplus is
// cut. The sentence has 41 characters, punctuation included, so 2000 takes 49 copies (2009) and
// drops the last 9.
QString practiceText(int characters) {
    const QString sentence =
        QStringLiteral("今天天气很好，我们一起去银行换钱，然后去书店买一本中文书。不好意思，我不是北京人。");
    QString text;
    while (text.size() < characters) text += sentence;
    return text.left(characters);
}

// The static holds the lexicon for the rest of the run, so the reference stays valid. Both
// benchmarks call this before their timed loop, which keeps the load out of the figures.
const MandarinLexicon& shippedLexicon() {
    static const std::shared_ptr<const MandarinLexicon> lexicon = MandarinLexicon::loadFromAsset().result();
    return *lexicon;
}

void annotateText(benchmark::State& state) {
    const QString text = practiceText(int(state.range(0)));
    const MandarinLexicon& lexicon = shippedLexicon();
    for (auto _ : state) benchmark::DoNotOptimize(pinyinAnnotationsFor(text, lexicon));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void annotateWords(benchmark::State& state) {
    const QString text = practiceText(int(state.range(0)));
    QStringList words;
    // Pairs are cut blindly, across punctuation and word boundaries: 2000 characters give 1000
    // words.
    for (qsizetype i = 0; i < text.size(); i += 2) words.append(text.mid(i, 2));
    const MandarinLexicon& lexicon = shippedLexicon();
    for (auto _ : state) benchmark::DoNotOptimize(pinyinAnnotationsForWords(words, lexicon));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(annotateText)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(annotateWords)->Arg(2000)->Unit(benchmark::kMillisecond);
