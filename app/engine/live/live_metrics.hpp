#pragma once

// Counters and log-2 histograms about one live session (chunks sent and skipped, how they
// ended, answer and stitch times, the engine's live work, rescored words, peak memory),
// for diagnosis only.

#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

namespace tarvello::app {

// A fixed log-2 histogram of non-negative values: 19 upper bounds 0.25 · 2^k and an
// overflow bin.
class LiveHistogram {
  public:
    static constexpr int kBounds = 19;
    static constexpr int kBins = 20;

    static double bound(int index) { return 0.25 * static_cast<double>(1 << index); }
    // NaN, infinite and negative values are ignored.
    void add(double value);
    // The upper bound of the bin that holds the q-th share of the values (max for the
    // overflow bin); none when empty.
    std::optional<double> percentile(double q) const;
    nlohmann::ordered_json toJson() const;

    int count() const { return count_; }
    int bin(int index) const { return bins_[static_cast<size_t>(index)]; }
    double sum() const { return sum_; }
    double max() const { return max_; }

  private:
    std::array<int, kBins> bins_{};
    int count_ = 0;
    double sum_ = 0.0;
    double max_ = 0.0;
};

// Word index → score (none for an unscored word).
using WordScoreMap = std::map<int, std::optional<int>>;

class LiveAnalysisMetrics {
  public:
    void dispatch(bool skipped, int audioMs, int inFlight);
    void timing(const QString& outcome, std::int64_t latencyMs);
    // `phonemeDebug` is the answer's phoneme debug value, if any.
    void response(const nlohmann::json* phonemeDebug, std::int64_t residentBytes);
    void merge(const WordScoreMap& before, const WordScoreMap& after, int firstIndex, int endIndex,
               double stitchMs);
    // A fresh map; later changes to the metrics do not reach it.
    nlohmann::ordered_json snapshot(const QString& languageCode, bool scriptMode,
                                    const QString& session) const;

    int sent() const { return sent_; }
    int skippedDispatches() const { return skippedDispatch_; }
    int maxPending() const { return maxPending_; }
    int outcomeCount(const QString& outcome) const;
    const LiveHistogram& responseLatency() const { return latency_; }
    const LiveHistogram& mergeTime() const { return merge_; }

  private:
    LiveHistogram latency_;
    LiveHistogram merge_;
    nlohmann::ordered_json outcomes_ = nlohmann::ordered_json::object();
    nlohmann::ordered_json stageSums_ = nlohmann::ordered_json::object();
    int sent_ = 0;
    int skippedDispatch_ = 0;
    std::int64_t audioMsSent_ = 0;
    int maxPending_ = 0;
    std::int64_t inputFrames_ = 0;
    std::int64_t alignmentFrames_ = 0;
    std::int64_t reusedFrames_ = 0;
    std::int64_t peakCachedFrames_ = 0;
    int revisitedWords_ = 0;
    int changedScores_ = 0;
    int scoreUp_ = 0;
    int scoreDown_ = 0;
    int untrustedChunks_ = 0;
    std::int64_t peakRssBytes_ = 0;
    int nativeResponses_ = 0;
    int revisionResponses_ = 0;
    std::optional<QString> modelKey_;
};

// The process's resident memory in bytes, 0 when it cannot be read.
std::int64_t currentResidentMemoryBytes();

}  // namespace tarvello::app
