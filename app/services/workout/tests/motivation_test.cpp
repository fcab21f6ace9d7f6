// The deciders of a word at the right moment: which post-session message wins and when one is
// held back, the mascot's interjections, the companion's state of the day and the today loop.

#include <gtest/gtest.h>

#include "l10n/app_localizations.hpp"
#include "l10n/localization.hpp"
#include "services/workout/motivation.hpp"

namespace tarvello::app {
namespace {

using T = MotivationTrigger;

// Checks the deciders that turn plain facts about a session or a day into a message, an
// interjection, a companion cue or a list of steps. Time comes in as a value: this fixed moment
// serves the message selector, whose cooldowns are measured back from it, and the companion gets
// its hour as a number. Most checks are tables of cases, many in pairs that differ by one fact to
// mark a border. Wording is checked apart from the choice, by passing the chosen result to the
// English localization.
const QDateTime kMotivationNow = QDateTime::fromString("2026-05-11T18:00:00Z", Qt::ISODate);

// Every fact is filled whatever the triggers are, so the choice rests on the triggers alone. The
// current, improved and recovered units all have different ids, which lets a test tell which field
// a message took its unit from.
MotivationFacts factsWith(QSet<T> triggers) {
    MotivationFacts f;
    f.triggers = std::move(triggers);
    f.minutesToday = 14;
    f.planMinutes = 12;
    f.streakDays = 7;
    f.unitId = "fr-u3";
    f.improvedUnits = {"fr-u2", "fr-u4"};
    f.recoveredUnits = {"fr-u1"};
    f.lowSignalBlocks = 2;
    return f;
}

// Without a history, no cooldown or limit can hold a message back, so the result shows priority
// alone.
std::string chosen(const MotivationFacts& facts,
                   const std::map<std::string, MotivationImpressionStats>& seen = {}) {
    const auto m = selectMotivationMessage(facts, kMotivationNow, seen);
    return m ? m->intent->id : "none";
}

// The triggers are a set without order, so the winner can't depend on how they are listed. The
// plan message gives way to every other session message it is paired with here.
TEST(MotivationSelector, TheLowestPriorityOfTheTriggersWins) {
    struct Case {
        QSet<T> triggers;
        const char* expected;
    };
    const Case cases[] = {
        {{T::workoutCompleted}, "session.plan-complete"},
        {{T::workoutCompleted, T::lowSignal, T::skillStable}, "safety.low-signal"},
        {{T::workoutCompleted, T::skillForming, T::skillReliable}, "learning.skill-reliable"},
        {{T::workoutCompleted, T::pathStepCompleted, T::skillForming}, "learning.path-step-complete"},
        {{T::workoutCompleted, T::firstWorkoutCompleted, T::dailyGoalReached}, "session.first-workout"},
        {{T::workoutCompleted, T::streakMilestone, T::voiceRestCompleted}, "session.streak-milestone"},
        {{T::refreshRecovered, T::pathStepCompleted}, "learning.refresh-recovered"},
        // Home intents are never chosen after a session.
        {{T::caughtUp, T::returnAfterAbsence}, "none"},
        {{}, "none"},
    };
    for (const Case& c : cases) EXPECT_EQ(chosen(factsWith(c.triggers)), c.expected);
}

// The whole fact map is compared, so an extra key fails as well as a missing one. When several
// units improved, the first in the list is named: fr-u2, not fr-u4.
TEST(MotivationSelector, CarriesTheFactsOfItsTrigger) {
    struct Case {
        T trigger;
        QVariantMap facts;
    };
    const Case cases[] = {
        {T::workoutCompleted, {{"minutes", 14}, {"plan_minutes", 12}}},
        {T::streakMilestone, {{"days", 7}}},
        {T::pathStepCompleted, {{"unit_id", "fr-u3"}}},
        {T::skillReliable, {{"unit_id", "fr-u2"}}},
        {T::refreshRecovered, {{"unit_id", "fr-u1"}}},
        {T::lowSignal, {{"blocks", 2}}},
    };
    for (const Case& c : cases) {
        const auto m = selectMotivationMessage(factsWith({c.trigger}), kMotivationNow, {});
        // The next line reads through the message, so an empty one has to end the test here.
        ASSERT_TRUE(m);
        EXPECT_EQ(m->facts, c.facts) << m->intent->id;
    }
    // With no improved unit the message is still chosen but carries no facts; the current unit
    // fr-u3 does not step in.
    MotivationFacts bare = factsWith({T::skillForming});
    bare.improvedUnits.clear();
    EXPECT_TRUE(selectMotivationMessage(bare, kMotivationNow, {})->facts.isEmpty());
}

TEST(MotivationSelector, HoldsBackMessagesShownTooOftenOrTooRecently) {
    // Hours become whole seconds before the fixed now, so 0.01 is 36 s. No hours leaves the time
    // of the last showing empty.
    const auto shown = [](std::int64_t count, std::optional<double> hoursAgo) {
        return MotivationImpressionStats{
            count, hoursAgo ? std::optional(kMotivationNow.addSecs(static_cast<qint64>(-*hoursAgo * 3600)))
                            : std::nullopt};
    };
    struct Case {
        const char* name;
        QSet<T> triggers;
        std::map<std::string, MotivationImpressionStats> seen;
        const char* expected;
    };
    // Two separate limits show here. One showing ends the first-workout message for good, even 500
    // hours later, while goal-reached comes back after a cooldown of 20 hours, the border
    // included. A message held back does not end the search: the next trigger's message takes its
    // place, which is why those cases also carry workoutCompleted.
    const Case cases[] = {
        {"low signal right after itself",
         {T::lowSignal},
         {{"safety.low-signal", shown(40, 0.01)}},
         "safety.low-signal"},
        {"first workout once only",
         {T::firstWorkoutCompleted, T::workoutCompleted},
         {{"session.first-workout", shown(1, 500.0)}},
         "session.plan-complete"},
        {"first workout never shown",
         {T::firstWorkoutCompleted},
         {{"session.first-workout", shown(0, {})}},
         "session.first-workout"},
        {"goal reached 19 hours ago",
         {T::dailyGoalReached, T::workoutCompleted},
         {{"session.goal-reached", shown(3, 19.0)}},
         "session.plan-complete"},
        {"goal reached 20 hours ago",
         {T::dailyGoalReached, T::workoutCompleted},
         {{"session.goal-reached", shown(3, 20.0)}},
         "session.goal-reached"},
        {"no cooldown for the plan",
         {T::workoutCompleted},
         {{"session.plan-complete", shown(9, 0.1)}},
         "session.plan-complete"},
    };
    for (const Case& c : cases) EXPECT_EQ(chosen(factsWith(c.triggers), c.seen), c.expected) << c.name;
}

// Adding or removing an intent means changing the expected count of 13.
TEST(MotivationSelector, CatalogueAndTexts) {
    QSet<QString> ids;
    for (const MotivationIntent& i : motivationIntents()) {
        EXPECT_FALSE(ids.contains(i.id));
        ids.insert(i.id);
    }
    EXPECT_EQ(ids.size(), 13);
    ASSERT_TRUE(motivationIntentById("next.welcome-back"));
    EXPECT_EQ(motivationIntentById("next.welcome-back")->primary, MotivationAction::startReset);
    EXPECT_EQ(motivationIntentById("nope"), nullptr);

    const auto en = lookupAppLocalizations(AppLocale{QStringLiteral("en")});
    const auto plan = selectMotivationMessage(factsWith({T::workoutCompleted}), kMotivationNow, {});
    EXPECT_EQ(motivationMessageText(*en, *plan), "Today's plan is complete — 14 min practiced.");
    const auto step = selectMotivationMessage(factsWith({T::pathStepCompleted}), kMotivationNow, {});
    // The facts hold only the unit's id, so the caller passes the title to show.
    EXPECT_EQ(motivationMessageText(*en, *step, "Nasal vowels"), "Nasal vowels moved forward.");
    // Walking the catalogue also reaches the home intents, which the selector never returns. The
    // empty facts check that each text is still there without its values. The loop takes
    // references because the message keeps a pointer to its intent.
    for (const MotivationIntent& i : motivationIntents()) {
        EXPECT_FALSE(motivationMessageText(*en, {&i, {}}).isEmpty()) << i.id;
        EXPECT_FALSE(motivationActionLabel(*en, i.primary).isEmpty()) << i.id;
    }
}

// The milestones are a fixed list, not a rhythm: 21 is left out although 7 and 14 are in, and
// nothing repeats at 365.
TEST(MotivationStreaks, Milestones) {
    for (int d : {3, 7, 14, 30, 60, 100}) EXPECT_TRUE(isStreakMilestone(d)) << d;
    for (int d : {0, 1, 2, 4, 21, 50, 365}) EXPECT_FALSE(isStreakMilestone(d)) << d;
}

TEST(PracticeInterjections, ComentOnTheRunOfResults) {
    using K = PracticeInterjectionKind;
    struct Case {
        QList<bool> results;
        int total;
        std::optional<PracticeInterjection> expected;
    };
    // Two passes are too short a run, while a fourth pass still counts as the streak. The two
    // cases with 5 of 8 results both end in two misses, but 3 passes bring the halfway word and 2
    // don't. The same five results out of 5 are the end of the practice, so the last miss speaks
    // instead.
    const Case cases[] = {
        {{true, true}, 10, std::nullopt},
        {{true, false, false, true}, 10, PracticeInterjection{K::comeback, MascotMood::proud, 0}},
        {{true, true, true}, 10, PracticeInterjection{K::streak3, MascotMood::cheer, 1}},
        {{true, true, true, true}, 10, PracticeInterjection{K::streak3, MascotMood::cheer, 1}},
        {{true, true, true, false, false}, 8, PracticeInterjection{K::halfway, MascotMood::determined, 0}},
        {{true, false, true, false, false}, 8, std::nullopt},
        {{true, true, true, false, false}, 5, PracticeInterjection{K::lastMiss, MascotMood::gentle, 0}},
        {{false, false, false}, 3, std::nullopt},  // a last miss needs an earlier pass
    };
    for (const Case& c : cases) EXPECT_EQ(pickInterjection(false, c.results, c.total), c.expected);
    // The same results cheer when the first argument is false; true silences them.
    EXPECT_EQ(pickInterjection(true, {true, true, true}, 10), std::nullopt);

    const auto en = lookupAppLocalizations(AppLocale{QStringLiteral("en")});
    EXPECT_EQ(practiceInterjectionText(*en, {K::streak3, MascotMood::cheer, 0}), "Three in a row.");
}

TEST(CompanionCue, NamesTheStateOfTheDay) {
    using S = CompanionState;
    using A = CompanionAction;
    struct Case {
        const char* name;
        CompanionFacts facts;
        S state;
        A action;
    };
    // The parameters are not in the order of CompanionFacts: the hour comes third here so that
    // goal, streak and days away can have defaults.
    const auto day = [](int minutes, int sessions, int hour, int goal = 15, int streak = 2,
                        std::optional<int> away = 1) {
        return CompanionFacts{minutes, sessions, goal, streak, away, hour, 40};
    };
    // Before any practice the hour decides, with borders at 17 and 21, but three days away win
    // over the late hour. A session counts as under way even with 0 minutes. On a goal of 0, taken
    // as 1, one minute reaches the goal without doubling it, and no minutes don't reach it. A
    // streak of 21 is a milestone for the companion, though isStreakMilestone says no to it.
    const Case cases[] = {
        {"morning", day(0, 0, 9), S::freshStart, A::start},
        {"16:59", day(0, 0, 16), S::freshStart, A::start},
        {"17:00", day(0, 0, 17), S::lateNudge, A::start},
        {"20:00", day(0, 0, 20), S::lateNudge, A::start},
        {"21:00", day(0, 0, 21), S::windDown, A::none},
        {"away three days at night", day(0, 0, 23, 15, 0, 3), S::welcomeBack, A::start},
        {"away two days", day(0, 0, 10, 15, 0, 2), S::freshStart, A::start},
        {"under way", day(6, 1, 10), S::inProgress, A::continueSession},
        {"a session of no minutes yet", day(0, 1, 10), S::inProgress, A::continueSession},
        {"goal reached", day(15, 2, 10), S::goalReached, A::oneMore},
        {"twice the goal", day(30, 3, 10), S::overachieved, A::none},
        {"goal on a milestone", day(15, 1, 10, 15, 21), S::streakMilestone, A::none},
        {"a goal of 0 counts as 1", day(1, 1, 10, 0), S::goalReached, A::oneMore},
        {"nothing done on a goal of 0", day(0, 0, 10, 0), S::freshStart, A::start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CompanionCue cue = resolveCompanionCue(c.facts);
        EXPECT_EQ(cue.state, c.state);
        EXPECT_EQ(cue.action, c.action);
    }
    EXPECT_EQ(resolveCompanionCue(day(0, 0, 9, 15, 2)).variant, 0);  // (2 + 40) mod 2
    EXPECT_EQ(resolveCompanionCue(day(0, 0, 9, 15, 3)).variant, 1);
}

TEST(TodayLoop, FourStandingRoutesAndTheLastTake) {
    const auto fixed = resolveTodayLoop(std::nullopt);
    // A wrong size ends the test before the indexes below could read past the end.
    ASSERT_EQ(fixed.size(), 4u);
    EXPECT_EQ(fixed[0].kind, TodayLoopStepKind::readPassage);
    EXPECT_EQ(fixed[0].eyebrow, "Guided · 5 min");
    EXPECT_EQ(fixed[3].title, "Speak freely");

    // The last take is added after the four standing steps, so their positions hold with or
    // without it. Its 12.5 s show as 13 s, not cut to 12.
    Capture take;
    take.title = "Le petit prince";
    take.durationS = 12.5;
    const auto unscored = resolveTodayLoop(take);
    ASSERT_EQ(unscored.size(), 5u);
    EXPECT_EQ(unscored[4].kind, TodayLoopStepKind::reviewLastTake);
    EXPECT_EQ(unscored[4].eyebrow, "Your last take · 13 s");
    EXPECT_EQ(unscored[4].title, "Le petit prince");
    EXPECT_EQ(unscored[4].body, "Your most recent recording — listen back and see where you slipped.");
    EXPECT_EQ(unscored[4].score, std::nullopt);

    // Only the score changes, which swaps the body text and fills the step's score.
    take.score = 82;
    EXPECT_EQ(resolveTodayLoop(take)[4].body, "You scored 82. Listen back and review the slips.");
    EXPECT_EQ(resolveTodayLoop(take)[4].score, 82);
}

}  // namespace
}  // namespace tarvello::app
