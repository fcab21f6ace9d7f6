/*
 * Times the review of a long scripted take: deriving its score, building its per-word display
 * data, both together, and writing the score as JSON. A synthetic take is built by index
 * arithmetic, with no random input, so runs are comparable. Each benchmark builds the take before
 * its timed loop, so only the work under test is measured.
 */
#include <benchmark/benchmark.h>

#include "engine/review/review_score.hpp"
#include "engine/review/transcript_word_data.hpp"

namespace tarvello::app {
namespace {

// A refined 5-minute scripted take: 750 script words at 150 wpm in 60 sentences, four phonemes
// a word, a comma every ninth word, one omitted and one inserted word in every twenty.
struct Take {
    DetailTranscript transcript;
    SentenceProsodyAnalysis prosody;
    ReviewScorePolicy policy;
};

Take fiveMinuteTake() {
    constexpr int kWords = 750;
    Take take;
    auto& t = take.transcript;
    t.refined = true;
    OptionalIndexes s2r, r2s;
    DetailHeardStream heard;
    for (int i = 0; i < kWords; ++i) {
        t.words << (QStringLiteral("word%1").arg(i) + (i % 9 == 8 ? QStringLiteral(",") : QString()));
        // Every thirteenth word has no score, matching its unscoreable evidence below; the rest
        // fall in 55 to 99, for example 62 for word 1.
        t.wordScores.push_back(i % 13 == 0 ? std::nullopt : std::optional<int>(55 + (i * 7) % 45));
        t.wordKinds.push_back(i % 5 == 0 ? viz::PhoSegKind::near : viz::PhoSegKind::ok);
        t.wordEvidence.push_back(i % 13 == 0 ? ReviewWordEvidence::unscoreable
                                             : ReviewWordEvidence::identified);
        t.wordDetails << QStringLiteral("/wɜːd/ heard /wɜd/");
        t.heardIpas << QStringLiteral("wɜd");
        t.expectedIpas << QStringLiteral("w ɜː d");
        t.expectedStressOrthoIndexes.push_back(1);
        t.spokenStressOrthoIndexes.push_back(i % 4 == 0 ? 2 : 1);
        for (int p = 0; p < 4; ++p) {
            // Words start 400 ms apart, which is 150 a minute. The four phonemes start at 0, 90,
            // 180 and 270 ms and last 80 ms each, so a word ends at 350 ms and never overlaps the
            // next.
            const int start = i * 400 + p * 90;
            t.phonemeAlignments.append({i, QStringLiteral("ɜ"), start, start + 80, 70, true, {}, {}});
        }
        // An omitted word still needs its empty entry in s2r, which has one per script word, but
        // must add nothing to r2s or the heard words.
        if (i % 20 == 3) {
            s2r.push_back(std::nullopt);
            continue;
        }
        // The size of r2s before the push is this word's recognised index, so the two maps stay
        // inverse. Word 3 is omitted, so word 4 gets index 3; the "well" inserted after word 10
        // takes index 10, and word 11 gets 11.
        s2r.push_back(int(r2s.size()));
        r2s.push_back(i);
        heard.words << t.words.back();
        if (i % 20 == 10) {
            r2s.push_back(std::nullopt);
            heard.words << QStringLiteral("well");
        }
    }
    t.scriptToRecognized = s2r;
    t.recognizedToScript = r2s;
    t.heard = heard;
    t.hesitationRatio = 0.12;
    for (int s = 0; s < 60; ++s) {
        SentenceProsodyReview r;
        r.target.sentenceIndex = s;
        r.target.startWordIndex = s * 12;
        // The end index is inclusive: sentence 1 covers words 12 to 23.
        r.target.endWordIndex = s * 12 + 11;
        // Cycles through the status values 0 to 4, so sentences with different results are mixed.
        r.status = ProsodyResultStatus(s % 5);
        take.prosody.sentences.append(r);
    }
    take.policy.id = "bench";
    for (const auto id : kReviewMetricIds)
        take.policy.metrics.emplace_back(
            id, ReviewMetricPolicy{ReviewMetricMode::scored, 20, 0.5, {{ReviewScorePillar::meaning, 1}}});
    return take;
}

void BM_ReviewScoreAndDetailTranscriptOfFiveMinuteTake(benchmark::State& state) {
    const Take take = fiveMinuteTake();
    for (auto _ : state) {
        auto score = deriveReviewScore(std::nullopt, take.policy, take.prosody, take.transcript);
        auto words = detailTranscriptWordData(take.transcript);
        // Keeps the compiler from dropping the calls, whose results are otherwise unused.
        benchmark::DoNotOptimize(score);
        benchmark::DoNotOptimize(words);
    }
}
BENCHMARK(BM_ReviewScoreAndDetailTranscriptOfFiveMinuteTake)->Unit(benchmark::kMillisecond);

// The two halves apart, to see which one a regression is in.
void BM_ReviewScoreOfFiveMinuteTake(benchmark::State& state) {
    const Take take = fiveMinuteTake();
    for (auto _ : state)
        benchmark::DoNotOptimize(deriveReviewScore(std::nullopt, take.policy, take.prosody, take.transcript));
}
BENCHMARK(BM_ReviewScoreOfFiveMinuteTake)->Unit(benchmark::kMillisecond);

void BM_DetailWordDataOfFiveMinuteTake(benchmark::State& state) {
    const Take take = fiveMinuteTake();
    for (auto _ : state) benchmark::DoNotOptimize(detailTranscriptWordData(take.transcript));
}
BENCHMARK(BM_DetailWordDataOfFiveMinuteTake)->Unit(benchmark::kMillisecond);

void BM_ReviewScoreJsonOfFiveMinuteTake(benchmark::State& state) {
    const Take take = fiveMinuteTake();
    // Derived once outside the loop, so only the JSON writing is timed.
    const auto score = deriveReviewScore(std::nullopt, take.policy, take.prosody, take.transcript);
    for (auto _ : state) benchmark::DoNotOptimize(score.toJson());
}
BENCHMARK(BM_ReviewScoreJsonOfFiveMinuteTake)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvello::app
