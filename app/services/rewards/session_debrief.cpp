#include "services/rewards/session_debrief.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/dao/reward_dao.hpp"

namespace tarvello::app {
namespace {

constexpr std::int64_t kDebriefSeedMask = (std::int64_t{1} << 30) - 1;

std::int64_t debriefAmountOf(const std::vector<SessionRewardLine>& lines, const char* asset) {
    std::int64_t sum = 0;
    for (const auto& line : lines)
        if (line.asset == asset) sum += line.amount;
    return sum;
}

std::vector<DebriefStat> debriefBreakdownStats(const SessionDebriefFacts& f) {
    std::vector<DebriefStat> stats;
    if (f.scored < 1)
        stats.push_back({DebriefStatKind::attempts, f.credited});
    else
        stats.push_back({DebriefStatKind::accuracy, f.passed, f.scored});
    if (f.bestScore && f.bestTarget)
        stats.push_back({DebriefStatKind::bestItem, *f.bestScore, std::nullopt, f.bestTarget});
    if (f.spokenSeconds > 0) stats.push_back({DebriefStatKind::spokenTime, f.spokenSeconds});
    return stats;
}

std::pair<DebriefAction, DebriefAction> debriefClosingActions(const SessionDebriefFacts& f,
                                                              DebriefBand band) {
    if (!f.counted && f.canTryAgain) return {DebriefAction::tryAgain, DebriefAction::done};
    if (band == DebriefBand::unscored) return {DebriefAction::checkMic, DebriefAction::done};
    if ((band == DebriefBand::rough || band == DebriefBand::struggled) && f.canTryAgain)
        return {DebriefAction::tryAgain, DebriefAction::done};
    return {DebriefAction::done, DebriefAction::review};
}

}  // namespace

int DebriefSitting::done() const {
    return std::clamp(index + 1, 0, std::max(count, 0));
}
int DebriefSitting::remaining() const {
    return std::clamp(count - done(), 0, std::max(count, 0));
}
bool DebriefSitting::isHalfway() const {
    return count > 1 && done() * 2 == count;
}
bool DebriefSitting::closesStep() const {
    return done() >= count;
}

DebriefBand debriefBandFor(std::optional<int> averageScore, int passed, int scored) {
    if (scored < 1) return DebriefBand::unscored;
    const long p = averageScore ? *averageScore : std::lround(100.0 * passed / scored);
    if (passed >= scored && p >= 90) return DebriefBand::flawless;
    if (p >= 80) return DebriefBand::excellent;
    if (p >= 65) return DebriefBand::solid;
    if (p >= 40) return DebriefBand::rough;
    return DebriefBand::struggled;
}

std::vector<DebriefScreen> composeDebrief(const SessionDebriefFacts& f) {
    const DebriefBand band = debriefBandFor(f.averageScore, f.passed, f.scored);
    const int building = std::clamp(f.scored - f.passed - f.close, 0, std::max(f.scored, 0));
    const int countsAbove = (f.passed > 0) + (f.close > 0) + (building > 0) + (f.credited - f.scored > 0);
    const bool mixed = countsAbove > 1;

    std::vector<DebriefStat> verdict = mixed ? std::vector<DebriefStat>{} : debriefBreakdownStats(f);
    if (f.averageScore)
        verdict.push_back({DebriefStatKind::averageScore, *f.averageScore});
    else if (f.scored > 0 && mixed)
        verdict.push_back({DebriefStatKind::accuracy, f.passed, f.scored});

    const std::int64_t base = std::llabs(f.seed) & kDebriefSeedMask;
    std::vector<DebriefScreen> pages;
    const auto page = [&](DebriefScreenKind kind, int offset, std::vector<DebriefStat> stats) {
        pages.push_back({kind, band, (base + offset) & kDebriefSeedMask, std::move(stats)});
    };
    page(DebriefScreenKind::verdict, 0, verdict);
    if (mixed) page(DebriefScreenKind::breakdown, 31, debriefBreakdownStats(f));
    if (debriefAmountOf(f.rewardLines, kPathXpAsset) >= 1 ||
        debriefAmountOf(f.rewardLines, kCrystalAsset) >= 1)
        page(DebriefScreenKind::reward, 62,
             f.streakDays > 0 ? std::vector<DebriefStat>{{DebriefStatKind::streak, f.streakDays}}
                              : std::vector<DebriefStat>{});
    if (f.counted && f.sitting)
        page(DebriefScreenKind::sitting, 93,
             {{DebriefStatKind::sittings, f.sitting->done(), f.sitting->count}});
    else if (f.streakDays > 1 && f.firstSessionToday)
        page(DebriefScreenKind::streak, 124, {{DebriefStatKind::streak, f.streakDays}});
    if (f.dailyGoalReached)
        page(DebriefScreenKind::milestone, 155,
             {{DebriefStatKind::minutesToday, f.todayMinutes, f.dailyTargetMinutes}});
    else
        page(DebriefScreenKind::close, 186, {});
    const auto [primary, secondary] = debriefClosingActions(f, band);
    pages.back().primaryAction = primary;
    pages.back().secondaryAction = secondary;
    return pages;
}

}  // namespace tarvello::app
