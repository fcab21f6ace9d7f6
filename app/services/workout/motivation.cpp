#include "services/workout/motivation.hpp"

#include <algorithm>
#include <cmath>

#include "l10n/app_localizations.hpp"

namespace tarvello::app {

namespace {

using namespace std::chrono_literals;
using T = MotivationTrigger;
using S = MotivationSurface;
using Tone = MotivationTone;
using P = MotivationPrivacy;
using A = MotivationAction;

// The unit a message is about, as its facts carry it.
QString factUnit(const MotivationMessage& m, const QString& unitTitle) {
    return unitTitle.isEmpty() ? m.facts.value(QStringLiteral("unit_id")).toString() : unitTitle;
}

// A fact that is a number, truncated; anything else counts as 0.
int intFact(const MotivationMessage& m, const char* key) {
    const QVariant v = m.facts.value(QLatin1String(key));
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            return static_cast<int>(std::trunc(v.toDouble()));
        default:
            return 0;
    }
}

bool intentEligible(const MotivationIntent& intent, const QDateTime& now,
                    const std::map<std::string, MotivationImpressionStats>& impressions) {
    if (intent.priority < 10) return true;  // safety messages are shown every time
    const auto it = impressions.find(intent.id);
    if (it == impressions.end()) return true;
    const MotivationImpressionStats& stats = it->second;
    const bool underMax = !intent.maxImpressions || stats.count < *intent.maxImpressions;
    const bool cooled =
        intent.cooldown == 0s || !stats.lastAt || stats.lastAt->secsTo(now) >= intent.cooldown.count();
    return underMax && cooled;
}

QVariantMap motivationFactsFor(const MotivationIntent& intent, const MotivationFacts& f) {
    QVariantMap out;
    switch (intent.trigger) {
        case T::workoutCompleted:
        case T::firstWorkoutCompleted:
        case T::dailyGoalReached:
        case T::voiceRestCompleted:
            out.insert(QStringLiteral("minutes"), f.minutesToday);
            out.insert(QStringLiteral("plan_minutes"), f.planMinutes);
            break;
        case T::streakMilestone:
            out.insert(QStringLiteral("days"), f.streakDays);
            break;
        case T::pathStepCompleted:
            if (f.unitId) out.insert(QStringLiteral("unit_id"), *f.unitId);
            break;
        case T::skillForming:
        case T::skillReliable:
        case T::skillStable:
            if (!f.improvedUnits.isEmpty()) out.insert(QStringLiteral("unit_id"), f.improvedUnits.front());
            break;
        case T::refreshRecovered:
            if (!f.recoveredUnits.isEmpty()) out.insert(QStringLiteral("unit_id"), f.recoveredUnits.front());
            break;
        case T::lowSignal:
            out.insert(QStringLiteral("blocks"), f.lowSignalBlocks);
            break;
        default:
            break;
    }
    return out;
}

}  // namespace

const QList<MotivationIntent>& motivationIntents() {
    static const QList<MotivationIntent> catalogue{
        {"safety.low-signal", T::lowSignal, S::postSession, 0, Tone::supportive, P::privateOnly, A::checkMic,
         A::continueUnscored, 0s, std::nullopt},
        {"learning.skill-stable", T::skillStable, S::postSession, 10, Tone::celebration, P::shareSafe,
         A::viewPath, A::done, 0s, std::nullopt},
        {"learning.skill-reliable", T::skillReliable, S::postSession, 11, Tone::celebration, P::shareSafe,
         A::viewPath, A::done, 0s, std::nullopt},
        {"learning.refresh-recovered", T::refreshRecovered, S::postSession, 12, Tone::celebration,
         P::shareSafe, A::done, std::nullopt, 0s, std::nullopt},
        {"learning.path-step-complete", T::pathStepCompleted, S::postSession, 13, Tone::celebration,
         P::shareSafe, A::viewPath, A::done, 0s, std::nullopt},
        {"learning.skill-forming", T::skillForming, S::postSession, 14, Tone::factual, P::privateOnly,
         A::done, std::nullopt, 0s, std::nullopt},
        {"session.first-workout", T::firstWorkoutCompleted, S::postSession, 20, Tone::celebration,
         P::privateOnly, A::done, std::nullopt, 0s, 1},
        {"session.goal-reached", T::dailyGoalReached, S::postSession, 21, Tone::celebration, P::shareSafe,
         A::done, A::oneMore, 20h, std::nullopt},
        {"session.streak-milestone", T::streakMilestone, S::postSession, 22, Tone::celebration, P::shareSafe,
         A::done, std::nullopt, 20h, std::nullopt},
        {"session.voice-rest-complete", T::voiceRestCompleted, S::postSession, 23, Tone::supportive,
         P::privateOnly, A::done, std::nullopt, 0s, std::nullopt},
        {"session.plan-complete", T::workoutCompleted, S::postSession, 24, Tone::factual, P::privateOnly,
         A::done, A::oneMore, 0s, std::nullopt},
        {"next.caught-up", T::caughtUp, S::home, 30, Tone::factual, P::privateOnly, A::done, A::oneMore, 20h,
         std::nullopt},
        {"next.welcome-back", T::returnAfterAbsence, S::home, 31, Tone::supportive, P::privateOnly,
         A::startReset, std::nullopt, 20h, std::nullopt},
    };
    return catalogue;
}

const MotivationIntent* motivationIntentById(const QString& id) {
    for (const MotivationIntent& intent : motivationIntents())
        if (id == QLatin1String(intent.id)) return &intent;
    return nullptr;
}

std::optional<MotivationMessage> selectMotivationMessage(
    const MotivationFacts& facts, const QDateTime& now,
    const std::map<std::string, MotivationImpressionStats>& impressions) {
    const MotivationIntent* best = nullptr;
    // The catalogue is walked in order and a later intent wins only with a lower priority, so
    // ties keep catalogue order.
    for (const MotivationIntent& intent : motivationIntents()) {
        if (intent.surface != S::postSession || !facts.triggers.contains(intent.trigger)) continue;
        if (!intentEligible(intent, now, impressions)) continue;
        if (!best || intent.priority < best->priority) best = &intent;
    }
    if (!best) return std::nullopt;
    return MotivationMessage{best, motivationFactsFor(*best, facts)};
}

QString motivationMessageText(const AppLocalizations& l, const MotivationMessage& m,
                              const QString& unitTitle) {
    const int minutes = intFact(m, "minutes");
    // By the intent's copy code, so a code this build does not know still reads as a finished plan.
    const QString code = m.intent ? QString::fromLatin1(m.intent->id) : QString();
    const auto unit = [&] { return factUnit(m, unitTitle); };
    if (code == u"safety.low-signal") return l.motivationMsgLowSignal();
    if (code == u"learning.skill-stable") return l.motivationMsgSkillStable(unit());
    if (code == u"learning.skill-reliable") return l.motivationMsgSkillReliable(unit());
    if (code == u"learning.refresh-recovered") return l.motivationMsgRecovered(unit());
    if (code == u"learning.path-step-complete") return l.motivationMsgPathStep(unit());
    if (code == u"learning.skill-forming") return l.motivationMsgSkillForming(unit());
    if (code == u"session.first-workout") return l.motivationMsgFirstWorkout();
    if (code == u"session.goal-reached") return l.motivationMsgGoalReached(minutes);
    if (code == u"session.streak-milestone") return l.motivationMsgStreak(intFact(m, "days"));
    if (code == u"session.voice-rest-complete") return l.motivationMsgVoiceRest();
    if (code == u"next.caught-up") return l.motivationMsgCaughtUp();
    if (code == u"next.welcome-back")
        return l.workoutSituationReturn();  // the same sentence as the day's situation line
    return l.motivationMsgPlanComplete(minutes);
}

QString motivationActionLabel(const AppLocalizations& l, MotivationAction action) {
    switch (action) {
        case A::done:
            return l.workoutActionDone();
        case A::oneMore:
            return l.workoutActionOneMore();
        case A::viewPath:
            return l.motivationActionViewPath();
        case A::checkMic:
            return l.motivationActionCheckMic();
        case A::continueUnscored:
            return l.motivationActionContinueUnscored();
        case A::startReset:
            return l.motivationActionStartReset();
    }
    return {};
}

bool isStreakMilestone(int days) {
    return days == 3 || days == 7 || days == 14 || days == 30 || days == 60 || days == 100;
}

std::optional<PracticeInterjection> pickInterjection(bool suppressed, const QList<bool>& results,
                                                     int totalItems) {
    const int n = static_cast<int>(results.size());
    if (suppressed || n < 3) return std::nullopt;
    int run = 0;
    for (int i = n - 1; i >= 0 && results[i]; --i) ++run;
    const int variant = (run % 2) == (n % 2) ? 1 : 0;
    if (results[n - 1] && !results[n - 2] && !results[n - 3])
        return PracticeInterjection{PracticeInterjectionKind::comeback, MascotMood::proud, variant};
    if (run >= 3) return PracticeInterjection{PracticeInterjectionKind::streak3, MascotMood::cheer, variant};
    const int passes = static_cast<int>(std::count(results.begin(), results.end(), true));
    if (totalItems > 5 && n - 1 == totalItems / 2 && passes * 2 >= n)
        return PracticeInterjection{PracticeInterjectionKind::halfway, MascotMood::determined, variant};
    if (n == totalItems && !results[n - 1] && passes > 0)
        return PracticeInterjection{PracticeInterjectionKind::lastMiss, MascotMood::gentle, variant};
    return std::nullopt;
}

QString practiceInterjectionText(const AppLocalizations& l, const PracticeInterjection& p) {
    const bool a = p.variant == 0;
    switch (p.kind) {
        case PracticeInterjectionKind::comeback:
            return a ? l.practiceInterjectionComebackA() : l.practiceInterjectionComebackB();
        case PracticeInterjectionKind::streak3:
            return a ? l.practiceInterjectionStreakA() : l.practiceInterjectionStreakB();
        case PracticeInterjectionKind::halfway:
            return a ? l.practiceInterjectionHalfwayA() : l.practiceInterjectionHalfwayB();
        case PracticeInterjectionKind::lastMiss:
            return a ? l.practiceInterjectionLastMissA() : l.practiceInterjectionLastMissB();
    }
    return {};
}

bool CompanionFacts::reachedGoal() const {
    return minutesToday >= std::max(dailyGoalMinutes, 1);
}

CompanionCue resolveCompanionCue(const CompanionFacts& f) {
    const int variant = ((f.streakDays + f.dayOfYear) % 2 + 2) % 2;
    if (f.sessionsToday == 0 && f.minutesToday == 0) {
        if (f.daysSinceLastPractice && *f.daysSinceLastPractice >= 3)
            return {CompanionState::welcomeBack, variant, CompanionAction::start};
        if (f.localHour > 20) return {CompanionState::windDown, variant, CompanionAction::none};
        if (f.localHour < 17) return {CompanionState::freshStart, variant, CompanionAction::start};
        return {CompanionState::lateNudge, variant, CompanionAction::start};
    }
    if (f.reachedGoal()) {
        static const QSet<int> milestones{3, 7, 14, 21, 30, 50, 100, 200, 365};
        if (milestones.contains(f.streakDays))
            return {CompanionState::streakMilestone, variant, CompanionAction::none};
        if (f.minutesToday < 2 * std::max(f.dailyGoalMinutes, 1))
            return {CompanionState::goalReached, variant, CompanionAction::oneMore};
        return {CompanionState::overachieved, variant, CompanionAction::none};
    }
    return {CompanionState::inProgress, variant, CompanionAction::continueSession};
}

std::vector<TodayLoopStep> resolveTodayLoop(const std::optional<Capture>& last) {
    std::vector<TodayLoopStep> steps{
        {TodayLoopStepKind::readPassage, QStringLiteral("Guided · 5 min"), QStringLiteral("Read a text"),
         QStringLiteral("Pick a guided passage and practice connected speech line by line."), std::nullopt},
        {TodayLoopStepKind::wordPractice, QStringLiteral("Your words · 5 min"),
         QStringLiteral("Practice your words"),
         QStringLiteral("Step through your most-mistaken words one at a time."), std::nullopt},
        {TodayLoopStepKind::pitch, QStringLiteral("Pitch · 3 min"), QStringLiteral("Train your pitch"),
         QStringLiteral("Rehearse your pitch and track how your delivery lands."), std::nullopt},
        {TodayLoopStepKind::freeSpeech, QStringLiteral("Capture · 5 min"), QStringLiteral("Speak freely"),
         QStringLiteral("Talk or read whatever is on your mind — we score what you say."), std::nullopt},
    };
    if (last) {
        const auto seconds = static_cast<long long>(std::llround(last->durationS));
        steps.push_back(
            {TodayLoopStepKind::reviewLastTake, QStringLiteral("Your last take · %1 s").arg(seconds),
             QString::fromStdString(last->title),
             last->score
                 ? QStringLiteral("You scored %1. Listen back and review the slips.").arg(*last->score)
                 : QStringLiteral("Your most recent recording — listen back and see where you "
                                  "slipped."),
             last->score});
    }
    return steps;
}

}  // namespace tarvello::app
