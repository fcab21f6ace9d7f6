/*
 * Times the sentence review and the whole-take analysis on one synthetic minute of speech. Both
 * benchmarks build the same deterministic take before their loop, so its construction is not
 * measured and runs can be compared.
 */
#include <benchmark/benchmark.h>

#include <cmath>

#include "data/prosody/melody/sentence_prosody.hpp"
#include "data/prosody/melody/take_prosody.hpp"

namespace tarvello::app {
namespace {

// A 60-second take at a 10 ms hop: 150 words of four phones, a sentence every ten words.
struct Take {
    QList<double> f0;
    QList<double> rms;
    QList<PhonemeAlignment> alignments;
    QStringList words;
    SentenceProsodyProfileCatalog catalog;
};

Take sixtySecondTake() {
    Take take;
    for (int i = 0; i < 6000; ++i) {
        // Each 40-frame cycle lasts 400 ms, as long as a word: 32 voiced frames between 150 and
        // 210 Hz, then 8 frames of 0 for unvoiced.
        const bool voiced = (i % 40) < 32;
        take.f0.append(voiced ? 180.0 + 30.0 * std::sin(i / 25.0) : 0.0);
        take.rms.append(0.1 + 0.05 * std::cos(i / 7.0));
    }
    for (int w = 0; w < 150; ++w) {
        // Words 9, 29, 49 and so on end a statement, and words 19, 39, 59 and so on end a
        // question, which gives 8 statements and 7 questions.
        take.words.append(w % 10 == 9 ? (w % 20 == 19 ? QStringLiteral("now?") : QStringLiteral("now."))
                                      : QStringLiteral("word"));
        for (int p = 0; p < 4; ++p) {
            // Four phones of 90 ms fill 360 of a word's 400 ms, leaving a 40 ms gap before the
            // next word. Word 2, phone 1 runs from 890 to 980 ms.
            const int start = w * 400 + p * 90;
            take.alignments.append({w,
                                    p == 1 ? QStringLiteral("ˈa") : QStringLiteral("t"),
                                    start,
                                    start + 90,
                                    80,
                                    true,
                                    {},
                                    {}});
        }
    }
    SentenceProsodyProfile profile;
    profile.id = QStringLiteral("bench");
    profile.language = QStringLiteral("en");
    // Falls for statements and rises for polar questions, both in compare mode, give the two
    // sentence kinds opposite expectations.
    profile.statementEvent = ExpectedPitchEvent::boundaryFall;
    profile.statementVerdict = ProsodyVerdictMode::compare;
    profile.questionDefaultType = ProsodyQuestionType::polar;
    profile.questionEvents = {{ProsodyQuestionType::polar, ExpectedPitchEvent::boundaryRise}};
    profile.questionVerdicts = {{ProsodyQuestionType::polar, ProsodyVerdictMode::compare}};
    take.catalog = {1, {profile}};
    return take;
}

void BM_SentenceProsodyReview60s(benchmark::State& state) {
    const Take take = sixtySecondTake();
    for (auto _ : state) {
        benchmark::DoNotOptimize(analyzeSentenceProsody(take.alignments, take.catalog, take.f0, 10,
                                                        QStringLiteral("en-US"), QStringLiteral("en"),
                                                        take.rms, 10, take.words));
    }
}
BENCHMARK(BM_SentenceProsodyReview60s);

void BM_TakeProsody60s(benchmark::State& state) {
    const Take take = sixtySecondTake();
    for (auto _ : state) {
        // DoNotOptimize keeps the compiler from dropping a call whose result is otherwise unused.
        benchmark::DoNotOptimize(analyzeProsody(60000, take.f0, 10, QStringLiteral("en")));
    }
}
BENCHMARK(BM_TakeProsody60s);

}  // namespace
}  // namespace tarvello::app
