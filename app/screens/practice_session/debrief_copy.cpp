/*
 * Turns one debrief page and the session's facts into the words that page shows, and formats the
 * numbers of the stat tiles. debriefCopyFor chooses a helper by the page's kind; the helper
 * gathers sentences already filled with the session's numbers, and debriefPick takes one headline
 * and one body by the page's seed. No state is kept, so equal texts, page and facts give equal
 * words. Adding, removing or reordering sentences in a pool therefore changes what an existing
 * seed shows.
 */
#include "screens/practice_session/debrief_copy.hpp"

#include <cmath>
#include <cstdlib>

#include "engine/dao/reward_dao.hpp"
#include "l10n/localization.hpp"

namespace tarvello::app {
namespace {

// QString::number writes plain digits without group separators, whatever the interface language.
QString debriefNum(std::int64_t n) {
    return QString::number(n);
}

// The sentences of a pool are all built before one is picked, so the counts are filled in even for
// those that are not shown. The scored bands return inside the switch; unscored leaves it and
// takes the sentences at the end.
DebriefCopy debriefVerdictCopy(const AppLocalizations& t, std::int64_t seed, DebriefBand band,
                               const SessionDebriefFacts& f) {
    switch (band) {
        case DebriefBand::flawless:
            // With seed 987654 and eight passed, 987654 % 4 = 2 picks the third headline, and
            // 987654 / 5 = 197530, % 3 = 1, picks the second body, the one that names the eight.
            return debriefPick(seed,
                               {t.debriefVerdictFlawlessHead1(), t.debriefVerdictFlawlessHead2(),
                                t.debriefVerdictFlawlessHead3(), t.debriefVerdictFlawlessHead4()},
                               {t.debriefVerdictFlawlessBody1(), t.debriefVerdictFlawlessBody2(f.passed),
                                t.debriefVerdictFlawlessBody3()});
        case DebriefBand::excellent:
            return debriefPick(seed,
                               {t.debriefVerdictExcellentHead1(), t.debriefVerdictExcellentHead2(),
                                t.debriefVerdictExcellentHead3(), t.debriefVerdictExcellentHead4()},
                               {t.debriefVerdictExcellentBody1(f.passed, f.scored),
                                t.debriefVerdictExcellentBody2(), t.debriefVerdictExcellentBody3()});
        case DebriefBand::solid:
            return debriefPick(seed,
                               {t.debriefVerdictSolidHead1(), t.debriefVerdictSolidHead2(),
                                t.debriefVerdictSolidHead3(), t.debriefVerdictSolidHead4()},
                               {t.debriefVerdictSolidBody1(f.passed, f.scored), t.debriefVerdictSolidBody2(),
                                t.debriefVerdictSolidBody3()});
        case DebriefBand::rough:
            return debriefPick(seed,
                               {t.debriefVerdictRoughHead1(), t.debriefVerdictRoughHead2(),
                                t.debriefVerdictRoughHead3(), t.debriefVerdictRoughHead4()},
                               {t.debriefVerdictRoughBody1(f.passed, f.scored), t.debriefVerdictRoughBody2(),
                                t.debriefVerdictRoughBody3()});
        case DebriefBand::struggled:
            // Three headlines here against four in the other scored bands, so the same seed lands
            // elsewhere: 987654 gives index 0 of three but index 2 of four.
            return debriefPick(seed,
                               {t.debriefVerdictStruggledHead1(), t.debriefVerdictStruggledHead2(),
                                t.debriefVerdictStruggledHead3()},
                               {t.debriefVerdictStruggledBody1(f.passed, f.scored),
                                t.debriefVerdictStruggledBody2(), t.debriefVerdictStruggledBody3()});
        case DebriefBand::unscored:
            break;
    }
    // No sentence here takes a count, since there are no scores to quote.
    return debriefPick(seed, {t.debriefVerdictUnscoredHead1(), t.debriefVerdictUnscoredHead2()},
                       {t.debriefVerdictUnscoredBody1(), t.debriefVerdictUnscoredBody2()});
}

DebriefCopy debriefBreakdownCopy(const AppLocalizations& t, std::int64_t seed, DebriefBand band,
                                 const SessionDebriefFacts& f) {
    // The band matters here only as scored or unscored; a flawless and a rough session draw from
    // the same pool.
    if (band != DebriefBand::unscored)
        return debriefPick(seed,
                           {t.debriefBreakdownHead1(), t.debriefBreakdownHead2(), t.debriefBreakdownHead3(),
                            t.debriefBreakdownHead4()},
                           {t.debriefBreakdownBody1(), t.debriefBreakdownBody2(), t.debriefBreakdownBody3()});
    // Without scores the body can still name how many items were credited.
    return debriefPick(seed, {t.debriefBreakdownUnscoredHead1(), t.debriefBreakdownUnscoredHead2()},
                       {t.debriefBreakdownUnscoredBody1(f.credited), t.debriefBreakdownUnscoredBody2()});
}

// "a, b and c" in the interface language.
QString debriefJoined(const AppLocalizations& texts, const QStringList& items) {
    // value(0) returns an empty string for an empty list, where indexing would be out of range. A
    // single item comes back unchanged, without a conjunction.
    if (items.size() <= 1) return items.value(0);
    // For a, b and c the first argument is "a, b" and the second "c". The comma is fixed; only the
    // last join comes from the catalogue.
    return texts.drillWordsAnd(items.mid(0, items.size() - 1).join(QStringLiteral(", ")), items.last());
}

// The one page whose words are the interface language's: it names what the learner was given.
DebriefCopy debriefRewardCopy(const AppLocalizations& texts, std::int64_t seed,
                              const SessionDebriefFacts& f) {
    // A multiplier of exactly 1 earns no mention, so the plain sentence is used for 1 and below.
    QString body = f.multiplier > 1.0
                       ? texts.debriefRewardMultiplier(debriefMultiplierText(texts, f.multiplier))
                       : texts.debriefRewardXpAdded();
    QStringList extras;
    // Extras keep the order of the reward lines. A line whose reason or asset matches none of the
    // branches is left out of the sentence. The daily goal can pay in two assets, so its reason
    // alone does not decide the wording.
    for (const SessionRewardLine& line : f.rewardLines) {
        if (line.reason == "first_session_today")
            extras.append(texts.debriefRewardFirstSession(line.amount));
        else if (line.reason == "daily_goal_reached" && line.asset == kPathXpAsset)
            extras.append(texts.debriefRewardDailyGoal(line.amount));
        else if (line.reason == "daily_goal_reached" && line.asset == kCrystalAsset)
            extras.append(texts.debriefRewardCrystals(line.amount));
    }
    // The base sentence always stands; the extras are joined into one phrase and attached to it.
    // Without extras the body must stay as it is, or the catalogue sentence would end in nothing.
    if (!extras.isEmpty()) body = texts.debriefRewardPlus(body, debriefJoined(texts, extras));
    // The pool holds a single body, so any seed gives index 0 for it and varies the headline
    // alone.
    return debriefPick(seed,
                       {texts.debriefRewardHeadRewarded(), texts.debriefRewardHeadMoreXp(),
                        texts.debriefRewardHeadAdded(), texts.debriefRewardHeadEarned()},
                       {body});
}

DebriefCopy debriefSittingCopy(const AppLocalizations& t, std::int64_t seed, const SessionDebriefFacts& f) {
    // Without sitting data there is nothing to count, so the headline is fixed and the body stays
    // empty. The dereference below relies on this return.
    if (!f.sitting) return {t.debriefSittingDone(), {}};
    const DebriefSitting& s = *f.sitting;
    // The first match wins, so the order of these checks is part of the result: closing the step
    // goes before one remaining, and one remaining before halfway. A sitting that is both halfway
    // and one from the end gets the words for the last one.
    if (s.closesStep())
        return debriefPick(
            seed, {t.debriefSittingStepHead1(), t.debriefSittingStepHead2(), t.debriefSittingStepHead3()},
            {t.debriefSittingStepBody1(), t.debriefSittingStepBody2()});
    if (s.remaining() == 1)
        return debriefPick(seed, {t.debriefSittingLastHead1(), t.debriefSittingLastHead2()},
                           {t.debriefSittingLastBody1(), t.debriefSittingLastBody2()});
    if (s.isHalfway())
        return debriefPick(seed, {t.debriefSittingHalfHead1(), t.debriefSittingHalfHead2()},
                           {t.debriefSittingHalfBody1(), t.debriefSittingHalfBody2()});
    // The general case, reached when no special point applies: the headline tells done out of
    // count, the body what remains.
    return debriefPick(
        seed, {t.debriefSittingCountHead1(s.done(), s.count), t.debriefSittingCountHead2(s.done(), s.count)},
        {t.debriefSittingCountBody1(s.remaining()), t.debriefSittingCountBody2(s.remaining())});
}

DebriefCopy debriefStreakCopy(const AppLocalizations& t, std::int64_t seed, const SessionDebriefFacts& f) {
    const int days = f.streakDays;
    return debriefPick(seed,
                       {t.debriefStreakHead1(days), t.debriefStreakHead2(days), t.debriefStreakHead3(days)},
                       {t.debriefStreakBody1(), t.debriefStreakBody2(days), t.debriefStreakBody3()});
}

DebriefCopy debriefMilestoneCopy(const AppLocalizations& t, std::int64_t seed, const SessionDebriefFacts& f) {
    // With a target below one minute there is nothing to measure today's minutes against, so the
    // sentence without numbers takes the place. It is one of two bodies, shown when |seed| / 5 is
    // even.
    const QString first = f.dailyTargetMinutes < 1
                              ? t.debriefMilestoneAsPlanned()
                              : t.debriefMilestoneMinutes(f.todayMinutes, f.dailyTargetMinutes);
    return debriefPick(seed,
                       {t.debriefMilestoneHead1(), t.debriefMilestoneHead2(), t.debriefMilestoneHead3()},
                       {first, t.debriefMilestoneBody()});
}

DebriefCopy debriefCloseCopy(const AppLocalizations& t, std::int64_t seed, DebriefBand band,
                             const SessionDebriefFacts& f) {
    // Checked before the band: a session that was not counted gets these words even if it was
    // flawless.
    if (!f.counted)
        return debriefPick(seed, {t.debriefCloseUncountedHead1(), t.debriefCloseUncountedHead2()},
                           {t.debriefCloseUncountedBody1(), t.debriefCloseUncountedBody2()});
    if (band == DebriefBand::flawless || band == DebriefBand::excellent || band == DebriefBand::solid)
        return debriefPick(seed,
                           {t.debriefCloseGoodHead1(), t.debriefCloseGoodHead2(), t.debriefCloseGoodHead3(),
                            t.debriefCloseGoodHead4()},
                           {t.debriefCloseGoodBody1(), t.debriefCloseGoodBody2(), t.debriefCloseGoodBody3()});
    // One fixed pair, so the seed plays no part for an unscored session.
    if (band == DebriefBand::unscored) return {t.debriefCloseMicHead(), t.debriefCloseMicBody()};
    // Rough and struggled are what remains here; they are told apart not by band but by whether
    // another try is offered.
    if (f.canTryAgain)
        return debriefPick(
            seed, {t.debriefCloseAgainHead1(), t.debriefCloseAgainHead2(), t.debriefCloseAgainHead3()},
            {t.debriefCloseAgainBody1(), t.debriefCloseAgainBody2()});
    return debriefPick(seed,
                       {t.debriefClosePauseHead1(), t.debriefClosePauseHead2(), t.debriefClosePauseHead3()},
                       {t.debriefClosePauseBody1(), t.debriefClosePauseBody2()});
}

}  // namespace

DebriefCopy debriefPick(std::int64_t seed, const QStringList& headlines, const QStringList& bodies) {
    // A remainder in C++ takes the sign of the dividend, so -7 % 4 would be -3 and no valid index;
    // taking the absolute value first gives 3.
    const std::int64_t s = std::llabs(seed);
    DebriefCopy copy;
    // An empty pool leaves the text empty, and the check also keeps the remainder from dividing by
    // zero.
    if (!headlines.isEmpty()) copy.headline = headlines[static_cast<qsizetype>(s % headlines.size())];
    // Dividing by 5 first lets neighbouring seeds change the headline under one body: with four
    // headlines and three bodies, seeds 10 to 14 all take body 2 and headlines 2, 3, 0, 1, 2.
    // Without it, pools of equal size would show fixed pairs.
    if (!bodies.isEmpty()) copy.body = bodies[static_cast<qsizetype>((s / 5) % bodies.size())];
    return copy;
}

// Seed and band come from the page, the numbers from the facts. The close page leaves the switch
// and returns at the end, so the function has a return on every path.
DebriefCopy debriefCopyFor(const AppLocalizations& texts, const DebriefScreen& screen,
                           const SessionDebriefFacts& facts) {
    switch (screen.kind) {
        case DebriefScreenKind::verdict:
            return debriefVerdictCopy(texts, screen.seed, screen.band, facts);
        case DebriefScreenKind::breakdown:
            return debriefBreakdownCopy(texts, screen.seed, screen.band, facts);
        case DebriefScreenKind::reward:
            return debriefRewardCopy(texts, screen.seed, facts);
        case DebriefScreenKind::sitting:
            return debriefSittingCopy(texts, screen.seed, facts);
        case DebriefScreenKind::streak:
            return debriefStreakCopy(texts, screen.seed, facts);
        case DebriefScreenKind::milestone:
            return debriefMilestoneCopy(texts, screen.seed, facts);
        case DebriefScreenKind::close:
            break;
    }
    return debriefCloseCopy(texts, screen.seed, screen.band, facts);
}

QString debriefMultiplierText(const AppLocalizations& texts, double multiplier) {
    // Comparing with the floor detects a whole number: 2.0 gets no decimals, 1.5 gets one.
    const int decimals = multiplier == std::floor(multiplier) ? 0 : 1;
    return QString::fromUtf8("×") + l10n::decimalNumber(texts.localeName(), multiplier, decimals);
}

int debriefSpokenSeconds(std::int64_t spokenMs) {
    // The division is done in floating point so that lround sees the fraction: 1499 ms gives 1 and
    // 1500 ms gives 2, while integer division would turn 1999 into 1.
    return static_cast<int>(std::lround(static_cast<double>(spokenMs) / 1000.0));
}

QString debriefStatValue(const DebriefStat& stat) {
    switch (stat.kind) {
        case DebriefStatKind::accuracy:
        case DebriefStatKind::sittings:
        case DebriefStatKind::minutesToday:
            // Without a total the value stands in for it, so 5 is written as "5/5".
            return debriefNum(stat.value) + QStringLiteral("/") + debriefNum(stat.total.value_or(stat.value));
        case DebriefStatKind::spokenTime: {
            // The facts carry whole seconds of speech.
            const int s = stat.value;
            // The seconds are padded to two digits and the minutes are not split into hours: 125
            // gives "2:05" and 3725 gives "62:05".
            return debriefNum(s / 60) + QStringLiteral(":") +
                   QStringLiteral("%1").arg(s % 60, 2, 10, QLatin1Char('0'));
        }
        default:
            return debriefNum(stat.value);
    }
}

std::optional<QString> debriefStatDetail(const AppLocalizations& texts, const DebriefStat& stat) {
    switch (stat.kind) {
        case DebriefStatKind::accuracy:
            // Without a positive total there is no percentage, which also avoids a division by
            // zero. 7 of 8 is 87.5 and is rounded to 88.
            if (stat.total && *stat.total > 0)
                return l10n::percentNumber(texts.localeName(), std::lround(stat.value * 100.0 / *stat.total));
            return std::nullopt;
        case DebriefStatKind::bestItem:
            return stat.label ? std::optional<QString>(QString::fromStdString(*stat.label)) : std::nullopt;
        case DebriefStatKind::streak:
            return texts.debriefStatDays(stat.value);
        case DebriefStatKind::minutesToday:
            return texts.debriefStatMinutes();
        case DebriefStatKind::spokenTime:
            return texts.debriefStatMinutesSeconds();
        default:
            return std::nullopt;
    }
}

}  // namespace tarvello::app
