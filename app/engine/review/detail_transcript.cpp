/*
 * Reduces the per-word scores of a take to one number. Alignments are first counted per word to
 * give weights, then the scored words are sorted and their weights summed until half the total is
 * reached. The result is always a score some word really has, or the fallback.
 */
#include "engine/review/detail_transcript.hpp"

#include <algorithm>
#include <map>

namespace tarvello::app {

std::optional<int> detailTranscriptPronunciationScore(const DetailTranscript& transcript,
                                                      std::optional<int> fallback) {
    std::map<int, int> phonemesPerWord;
    for (const auto& a : transcript.phonemeAlignments)
        if (a.wordIndex >= 0) ++phonemesPerWord[a.wordIndex];
    std::vector<std::pair<int, int>> scored;  // score, weight
    for (std::size_t i = 0; i < transcript.wordScores.size(); ++i) {
        if (!transcript.wordScores[i]) continue;
        const auto found = phonemesPerWord.find(int(i));
        scored.emplace_back(*transcript.wordScores[i], found == phonemesPerWord.end() ? 1 : found->second);
    }
    if (scored.empty()) return fallback;
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    double total = 0;
    for (const auto& [score, weight] : scored) total += weight;
    double running = 0;
    for (const auto& [score, weight] : scored) {
        running += weight;
        // Scores 60 with one phoneme and 80 with four have total weight 5: the sum is 1 after 60,
        // below 2.5, then 5, so the result is 80.
        if (running >= total / 2) return score;
    }
    return scored.back().first;
}

}  // namespace tarvello::app
