// Phonemising a 200-word passage through eSpeak NG, with the sentence-context pass.
#include <benchmark/benchmark.h>

#include <string>

#include "phonetics/espeak.hpp"
#include "phonetics/ipa_tokens.hpp"

namespace {

// Ten copies of one sentence. The blank at the end keeps the last word of one copy apart from the
// first word of the next.
std::string passage() {
    const std::string sentence =
        "The little town by the river wakes up early, and the baker opens his shop before the sun rises over "
        "the hills. ";  // 20 words
    std::string text;
    for (int i = 0; i < 10; ++i) text += sentence;
    return text;
}

void BM_TextToWordIpas200Words(benchmark::State& state) {
    // Built before the loop, so that the timing covers the conversion alone.
    const std::string text = passage();
    // DoNotOptimize keeps the compiler from dropping a result nobody reads.
    for (auto _ : state) benchmark::DoNotOptimize(tarvello::engine::Espeak::textToWordIpas(text, "en-US"));
}
BENCHMARK(BM_TextToWordIpas200Words)->Unit(benchmark::kMillisecond);

void BM_SentenceOf20Words(benchmark::State& state) {
    // Cuts after the first full stop: find() gives the position of ". " and the + 1 keeps the stop
    // but not the blank. The result is a tenth of the passage, so the two timings show how cost
    // grows with length.
    const std::string text = passage().substr(0, passage().find(". ") + 1);
    for (auto _ : state) benchmark::DoNotOptimize(tarvello::engine::Espeak::textToWordIpas(text, "en-US"));
}
BENCHMARK(BM_SentenceOf20Words)->Unit(benchmark::kMillisecond);

// A text whose sentence reading joins words ("of the", "in the"): 200 words, twenty joins.
void BM_TextToWordIpasWithJoinedWords(benchmark::State& state) {
    const std::string sentence =
        "Steady movement is more important than speed, much of the time, and the baker opens his shop "
        "in the square. ";  // 20 words
    std::string text;
    for (int i = 0; i < 10; ++i) text += sentence;
    // The same call as in the other two, so a difference per word comes from the text.
    for (auto _ : state) benchmark::DoNotOptimize(tarvello::engine::Espeak::textToWordIpas(text, "en-US"));
}
BENCHMARK(BM_TextToWordIpasWithJoinedWords)->Unit(benchmark::kMillisecond);

// Times the token splitter alone, without eSpeak NG.
void BM_TokenizeIpa(benchmark::State& state) {
    const std::string ipa = "ð ə l ˈɪ ɾ əl t ˈaʊ n b aɪ ð ə ɹ ˈɪ v ɚ";
    for (auto _ : state) benchmark::DoNotOptimize(tarvello::engine::tokenizeIPA(ipa));
}
// No unit is set, so the time is shown in the library's default, nanoseconds.
BENCHMARK(BM_TokenizeIpa);

}  // namespace
