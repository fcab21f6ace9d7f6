#include "engine/live/stitching_parts.hpp"

#include <algorithm>
#include <cmath>

#include "engine/review/review_key_space.hpp"

namespace tarvello::app {

StitchedContour mergeContourChunk(const QList<double>& chunk, int chunkMs, int chunkHopMs,
                                  const StitchedContour& prior) {
    int hop = prior.hopMs;
    const bool conflict = hop >= 1 && chunkHopMs >= 1 && hop != chunkHopMs;
    if (!chunk.isEmpty() && !conflict) {
        if (hop < 1) hop = std::max(chunkHopMs, 0);
        if (!prior.values.isEmpty() && hop > 0 && chunkMs > 0) {
            const auto advance = static_cast<qsizetype>(std::lround(static_cast<double>(chunkMs) / hop));
            const qsizetype n = std::clamp<qsizetype>(advance, 0, chunk.size());
            const qsizetype k = chunk.size() - n;
            StitchedContour out{prior.values, hop};
            out.values.append(k < 1 ? chunk : chunk.sliced(k));
            // Overlap frames only fill the take's gaps (exact zeros); measured values stay.
            for (qsizetype i = 0; i < k; ++i) {
                const qsizetype j = prior.values.size() - k + i;
                if (j >= 0 && out.values[j] == 0.0 && !(chunk[i] == 0.0)) out.values[j] = chunk[i];
            }
            return out;
        }
        StitchedContour out{prior.values, hop};
        out.values.append(chunk);
        return out;
    }
    if (prior.values.isEmpty() || hop < 1 || chunkMs < 1) return prior;
    const auto n = std::lround(static_cast<double>(chunkMs) / hop);
    if (n < 1) return prior;
    StitchedContour out = prior;
    out.values.append(QList<double>(n, 0.0));
    return out;
}

std::optional<ReviewTimeline> reviewTimelineWithDurationAtLeast(const std::optional<ReviewTimeline>& timeline,
                                                                int minDurationMs) {
    if (!timeline || timeline->durationMs >= minDurationMs) return timeline;
    ReviewTimeline out = *timeline;
    out.durationMs = minDurationMs;
    return out;
}

int mergeStableWordCount(int chunkStable, int keptChunkWords, int totalWords, int priorStable) {
    const int k = chunkStable > 0 ? std::clamp(chunkStable, 0, keptChunkWords) : keptChunkWords;
    return std::clamp(priorStable + k, 0, std::max(totalWords, 0));
}

int scriptWordOverlapDrop(const QStringList& priorWords, const QStringList& chunkWords) {
    if (priorWords.isEmpty() || chunkWords.isEmpty()) return 0;
    const auto most = std::min(priorWords.size(), chunkWords.size());
    QStringList tail;
    QStringList head;
    for (qsizetype i = priorWords.size() - most; i < priorWords.size(); ++i) tail << normalizeScriptWord(priorWords[i]);
    for (qsizetype i = 0; i < most; ++i) head << normalizeScriptWord(chunkWords[i]);
    for (qsizetype k = most; k >= 1; --k) {
        bool same = true;
        for (qsizetype i = 0; i < k && same; ++i) same = tail[most - k + i] == head[i];
        if (same) return static_cast<int>(k);
    }
    return 0;
}

std::optional<int> extractUtteranceScore(const std::optional<nlohmann::json>& utteranceGop) {
    if (!utteranceGop || !utteranceGop->is_object()) return std::nullopt;
    const auto it = utteranceGop->find("utterance_score_0_100");
    if (it == utteranceGop->end() || !it->is_number()) return std::nullopt;
    const double value = it->get<double>();
    if (std::isnan(value)) return std::nullopt;
    return static_cast<int>(std::clamp(std::trunc(value), 0.0, 100.0));
}

std::optional<double> hesitationRatio(const std::optional<nlohmann::json>& phonemeDebug) {
    if (!phonemeDebug || !phonemeDebug->is_object()) return std::nullopt;
    const auto it = phonemeDebug->find("gop_competitor_blank_frame_ratio");
    if (it == phonemeDebug->end() || !it->is_number()) return std::nullopt;
    const double value = it->get<double>();
    if (!std::isfinite(value)) return std::nullopt;
    return std::clamp(value, 0.0, 1.0);
}

}  // namespace tarvello::app
