#include "data/prosody/pace/live_pace.hpp"

#include <algorithm>
#include <cmath>

namespace tarvello::app {

namespace {
constexpr int kMinWords = 8;
constexpr int kMinSpanMs = 6000;
constexpr int kFreeWindowMs = 30000;

int perMinute(qsizetype words, int spanMs) {
    return static_cast<int>(std::lround(words * 60000.0 / spanMs));
}
}  // namespace

std::optional<int> livePaceWpm(const StitchedResult& result, bool scriptMode) {
    const int total = result.totalDurationMs;
    if (total <= 0) {
        return std::nullopt;
    }
    if (scriptMode) {
        if (!result.scriptCursor || *result.scriptCursor < kMinWords || total < kMinSpanMs) {
            return std::nullopt;
        }
        return perMinute(*result.scriptCursor, total);
    }
    const int windowStart = std::max(total - kFreeWindowMs, 0);
    if (total - windowStart < kMinSpanMs) {
        return std::nullopt;
    }
    if (result.reviewTimeline && !result.reviewTimeline->words.isEmpty()) {
        const auto& words = result.reviewTimeline->words;
        const auto recent =
            std::count_if(words.begin(), words.end(),
                          [windowStart](const ReviewTimelineWord& w) { return w.endMs > windowStart; });
        if (recent < kMinWords) {
            return std::nullopt;
        }
        return perMinute(recent, total - windowStart);
    }
    if (result.words.size() >= kMinWords) {
        return perMinute(result.words.size(), total);
    }
    return std::nullopt;
}

std::optional<int> paceScoreForWpm(std::optional<int> wpm) {
    if (!wpm) return std::nullopt;
    if (*wpm < 80) return 40;
    if (*wpm > 200) return 45;
    if (*wpm >= 110 && *wpm <= 160) return 92;
    return 70;
}

}  // namespace tarvello::app
