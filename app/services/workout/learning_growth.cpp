#include "services/workout/learning_growth.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/dao/reward_dao.hpp"

namespace tarvello::app {

namespace {

constexpr qint64 kSecondsPerDay = 24 * 3600;

struct ClarityBucket {
    long long sum = 0;
    int count = 0;
    // Halves round away from zero, as the scores are never negative: up.
    std::optional<int> mean() const {
        if (count == 0) return std::nullopt;
        return static_cast<int>(std::llround(static_cast<double>(sum) / count));
    }
};

using ClarityBuckets = std::array<ClarityBucket, ClarityEstimate::kWeeks>;

// The week bucket of a take started at `startedSecs`; none past the twelve weeks.
std::optional<std::size_t> bucketOf(qint64 startedSecs, qint64 nowSecs) {
    const qint64 ageDays = (nowSecs - startedSecs) / kSecondsPerDay;
    const qint64 bucket = ageDays < 0 ? 0 : ageDays / 7;
    if (bucket >= ClarityEstimate::kWeeks) return std::nullopt;
    return static_cast<std::size_t>(bucket);
}

void placeTake(ClarityBuckets& buckets, const Capture& take, qint64 nowSecs) {
    if (!take.score) return;
    const auto bucket = bucketOf(take.startedAt.toSecsSinceEpoch(), nowSecs);
    if (!bucket) return;
    ClarityBucket& b = buckets[*bucket];
    b.sum += std::clamp<std::int64_t>(*take.score, 0, 100);
    ++b.count;
}

ClarityEstimate estimateOf(const ClarityBuckets& buckets, std::optional<double> currentOverride);

// An override from elsewhere, rounded into 0..100 (not a number counts as 0).
int clampedClarity(double value) {
    return static_cast<int>(std::llround(std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 100.0)));
}

}  // namespace

ClarityEstimate deriveClarityEstimate(std::optional<double> currentOverride,
                                      const std::map<std::string, std::vector<Capture>>& takesByDay,
                                      const std::vector<Capture>& recentTakes, const QDateTime& now) {
    ClarityBuckets buckets{};
    const qint64 nowSecs = now.toSecsSinceEpoch();
    if (!takesByDay.empty()) {
        for (const auto& [day, takes] : takesByDay)
            for (const Capture& take : takes) placeTake(buckets, take, nowSecs);
    } else {
        for (const Capture& take : recentTakes) placeTake(buckets, take, nowSecs);
    }
    return estimateOf(buckets, currentOverride);
}

ClarityEstimate deriveClarityEstimate(std::optional<double> currentOverride,
                                      const std::vector<CaptureSlotsRow>& takeSlots, const QDateTime& now) {
    ClarityBuckets buckets{};
    const qint64 nowSecs = now.toSecsSinceEpoch();
    for (const CaptureSlotsRow& slot : takeSlots) {
        if (slot.scored <= 0) continue;
        const auto bucket = bucketOf(slot.newestStartedAt / 1000, nowSecs);
        if (!bucket) continue;
        // Scores are 0..100 each, so the slot's sum is what the takes' clamped scores add up to.
        buckets[*bucket].sum += std::clamp<std::int64_t>(slot.scoreSum, 0, 100 * slot.scored);
        buckets[*bucket].count += static_cast<int>(slot.scored);
    }
    return estimateOf(buckets, currentOverride);
}

namespace {

ClarityEstimate estimateOf(const ClarityBuckets& buckets, std::optional<double> currentOverride) {
    ClarityEstimate e;
    if (buckets[0].count > 0)
        e.current = currentOverride ? clampedClarity(*currentOverride) : buckets[0].mean();
    for (int i = 0; i < ClarityEstimate::kWeeks; ++i)
        e.weeks[static_cast<std::size_t>(ClarityEstimate::kWeeks - 1 - i)] =
            ClarityWeek{i == 0 ? e.current : buckets[static_cast<std::size_t>(i)].mean()};
    if (e.current && buckets[0].count >= 2 && buckets[1].count >= 2)
        e.weekDelta = *e.current - *buckets[1].mean();
    for (int i = ClarityEstimate::kWeeks - 1; i >= 1; --i) {
        if (buckets[static_cast<std::size_t>(i)].count < 2) continue;
        if (e.current && buckets[0].count >= 2) {
            e.baselineDelta = *e.current - *buckets[static_cast<std::size_t>(i)].mean();
            e.baselineWeeksAgo = i;
        }
        break;
    }
    for (int i = 0; i < ClarityEstimate::kWeeks; ++i) {
        if (buckets[static_cast<std::size_t>(i)].count == 0) continue;
        e.latest = i == 0 ? e.current : buckets[static_cast<std::size_t>(i)].mean();
        e.latestWeeksAgo = i;
        break;
    }
    e.currentSamples = buckets[0].count;
    for (const ClarityBucket& b : buckets) e.totalSamples += b.count;
    return e;
}

}  // namespace

PathRewardSummary PathRewardSummary::withLedgerBalances(int crystalBalance, int pointBalance) const {
    PathRewardSummary s = *this;
    s.crystals = crystalBalance;
    s.points = pointBalance;
    return s;
}

PathRewardSummary PathRewardSummary::withLedgerBalances(
    const std::map<std::string, std::int64_t>& balances) const {
    const auto balanceOr = [&](const char* asset, int derived) {
        const auto it = balances.find(asset);
        if (it == balances.end()) return derived;
        return static_cast<int>(std::clamp<std::int64_t>(it->second, std::numeric_limits<int>::min(),
                                                         std::numeric_limits<int>::max()));
    };
    return withLedgerBalances(balanceOr(kCrystalAsset, crystals), balanceOr(kPathXpAsset, points));
}

PathRewardSummary derivePathRewards(const std::optional<CurriculumPath>& path) {
    PathRewardSummary s;
    if (!path) return s;
    for (const CurriculumUnit& unit : path->units)
        if (!unit.steps.isEmpty() && unit.completedCount() == unit.steps.size()) ++s.completedUnits;
    s.completedSteps = path->completedSteps();
    s.points = s.completedSteps * PathRewardSummary::kPointsPerStep +
               s.completedUnits * PathRewardSummary::kPointsPerUnit;
    s.crystals = s.completedUnits;
    s.totalUnits = static_cast<int>(path->units.size());
    return s;
}

}  // namespace tarvello::app
