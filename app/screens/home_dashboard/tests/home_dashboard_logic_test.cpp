// The dashboard's pure parts: the routes of today, minutes and companion facts, the companion's
// copy, the date line, the calendar's days, cells, durations and tooltips, the route grid, the
// daily-goal watch and the confetti burst.
#include <gtest/gtest.h>

#include "l10n/app_localizations.hpp"
#include "l10n/localization.hpp"
#include "screens/home_dashboard/home_dashboard_logic.hpp"
#include "screens/home_dashboard/tests/home_dashboard_fixture.hpp"

namespace tarvello::app {
namespace {

using namespace home_dashboard_testing;

const AppLocalizations& en() {
    static const auto texts = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    return *texts;
}

TEST(HomeActions, WithoutTakesThreeNumberedRoutes) {
    const auto actions = homeActions({}, en(), {});
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions[0].id, u"passage");
    EXPECT_EQ(actions[0].number, 1);
    EXPECT_EQ(actions[0].tone, HomeActionTone::primary);
    EXPECT_EQ(actions[1].id, u"pitch");
    EXPECT_EQ(actions[1].number, 2);
    EXPECT_EQ(actions[1].tone, HomeActionTone::neutral);
    EXPECT_EQ(actions[2].id, u"free-speech");
    EXPECT_EQ(actions[2].number, 3);
    EXPECT_EQ(toString(HomeActionTone::primary), u"HomeActionTone.primary");
}

TEST(HomeActions, TheLastTakeFollowsUnnumberedWithItsScoreAndOpensTheTake) {
    struct Case {
        double seconds;
        std::optional<std::int64_t> score;
        const char* eyebrow;
        const char* body;
    } cases[] = {
        {12.6, 82, "Your last take · 13 s", "You scored 82. Listen back and review the slips."},
        {0, std::nullopt, "Your last take · 0 s",
         "Your most recent recording — listen back and see where you slipped."},
        {4, 0, "Your last take · 4 s", "You scored 0. Listen back and review the slips."},
    };
    for (const Case& c : cases) {
        HomeDashboard d;
        d.recentCaptures = {take(9, "Le petit prince", c.seconds, c.score, at(2026, 12, 14))};
        std::optional<std::int64_t> opened;
        const auto actions =
            homeActions(d, en(), {.onOpenCapture = [&](const Capture& t) { opened = t.id; }});
        ASSERT_EQ(actions.size(), 4u);
        const HomeActionSuggestion& last = actions[3];
        EXPECT_EQ(last.id, u"last-take");
        EXPECT_EQ(last.number, 0);
        EXPECT_EQ(last.tone, HomeActionTone::done);
        EXPECT_EQ(last.score, c.score);
        EXPECT_EQ(last.eyebrow, QString::fromUtf8(c.eyebrow));
        EXPECT_EQ(last.body, QString::fromUtf8(c.body));
        EXPECT_EQ(last.title, u"Le petit prince");
        last.onTap();
        EXPECT_EQ(opened, 9);
        EXPECT_EQ(actions[2].number, 3) << "the review does not count as a route";
    }
}

TEST(HomeActivity, MinutesTodayRoundHalfUp) {
    const QDateTime now = at(2026, 12, 14, 15);
    struct Case {
        double seconds;
        int minutes;
    } cases[] = {{89, 1}, {29, 0}, {90, 2}, {0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(minutesPracticedToday({practiceDay(now, 0, 1, c.seconds)}, now), c.minutes) << c.seconds;
    EXPECT_EQ(minutesPracticedToday({practiceDay(now, 1, 1, 600)}, now), 0) << "yesterday is not today";
}

TEST(HomeActivity, DaysAwayCountsOnlyEarlierDaysWithSessionsAndDuration) {
    const QDateTime now = at(2026, 12, 14, 15);
    PracticeActivityDay noDuration = practiceDay(now, 1, 1, 0);
    PracticeActivityDay noSessions = practiceDay(now, 2, 1, 60, 0);
    struct Case {
        const char* name;
        std::vector<PracticeActivityDay> days;
        std::optional<int> away;
    } cases[] = {
        {"yesterday and three days ago", {practiceDay(now, 1, 1, 60), practiceDay(now, 3, 1, 60)}, 1},
        {"only today", {practiceDay(now, 0, 1, 60)}, std::nullopt},
        {"no duration or no sessions", {noDuration, noSessions, practiceDay(now, 5, 1, 60)}, 5},
        {"nothing", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const CompanionFacts f = companionFacts(c.days, 3, 4, 15, now);
        EXPECT_EQ(f.daysSinceLastPractice, c.away) << c.name;
        EXPECT_EQ(f.challengeDaysLeft, 3);
        EXPECT_EQ(f.localHour, 15);
    }
}

TEST(HomeActivity, DayOfYearCountsFromZero) {
    EXPECT_EQ(companionFacts({}, {}, 0, 15, at(2026, 1, 1)).dayOfYear, 0);
    EXPECT_EQ(companionFacts({}, {}, 0, 15, at(2024, 12, 31)).dayOfYear, 365);
}

CompanionFacts facts(int minutes, int goal, int streak, std::optional<int> challenge = {}) {
    CompanionFacts f;
    f.minutesToday = minutes;
    f.dailyGoalMinutes = goal;
    f.streakDays = streak;
    f.challengeDaysLeft = challenge;
    return f;
}

TEST(CompanionCopy, TextsByStateAndFacts) {
    struct Case {
        const char* name;
        CompanionCue cue;
        CompanionFacts facts;
        const char* title;
        const char* body;
    } cases[] = {
        {"one minute left",
         {CompanionState::inProgress, 0, CompanionAction::continueSession},
         facts(14, 15, 0),
         "14 of 15 min in.",
         "1 more and today is done."},
        {"goal of zero counts as one",
         {CompanionState::inProgress, 1, CompanionAction::continueSession},
         facts(0, 0, 0),
         "0 of 1 min in.",
         "The hard part is over. 1 minute to close it."},
        {"past the goal never below one",
         {CompanionState::inProgress, 0, CompanionAction::continueSession},
         facts(20, 15, 0),
         "20 of 15 min in.",
         "1 more and today is done."},
        {"late with a challenge",
         {CompanionState::lateNudge, 0, CompanionAction::start},
         facts(0, 15, 9, 2),
         "Still today.",
         "2 days left on your bet. Today still counts."},
        {"late with a streak of 2",
         {CompanionState::lateNudge, 1, CompanionAction::start},
         facts(0, 15, 2),
         "Evening session?",
         "2 days so far. A few minutes makes it 2 + 1."},
        {"late with a streak of 1",
         {CompanionState::lateNudge, 0, CompanionAction::start},
         facts(0, 15, 1),
         "Still today.",
         "Three minutes counts. A short one beats none."},
        {"goal with a streak of 2",
         {CompanionState::goalReached, 0, CompanionAction::oneMore},
         facts(15, 15, 2),
         "Today is done.",
         "2 days in a row. One more is your call."},
        {"goal with a streak of 1",
         {CompanionState::goalReached, 1, CompanionAction::oneMore},
         facts(15, 15, 1),
         "Goal closed.",
         "Stop here or do one more. Both count."},
        {"milestone",
         {CompanionState::streakMilestone, 0, CompanionAction::none},
         facts(15, 15, 7),
         "7 days.",
         "That's not luck anymore. That's a habit."},
    };
    for (const Case& c : cases) {
        const auto [title, body] = companionCopy(en(), c.cue, c.facts);
        EXPECT_EQ(title, QString::fromUtf8(c.title)) << c.name;
        EXPECT_EQ(body, QString::fromUtf8(c.body)) << c.name;
    }
}

TEST(HomeHeader, MorningEyebrowAndErrorTotal) {
    EXPECT_EQ(localizedMorningEyebrow(en(), at(2026, 12, 14)), u"MONDAY, DEC 14");
    EXPECT_EQ(localizedMorningEyebrow(en(), at(2026, 1, 1)), u"THURSDAY, JAN 1");
    HomeDashboard d;
    d.topSounds = {{"ʁ", PhonemeFamily::other, 4, {}, {}}, {"y", PhonemeFamily::other, 1, {}, {}}};
    d.grammarPatterns = {{"Agreement", 2, {}, {}, ""}};
    EXPECT_EQ(topErrorTotal(d), 7);
    EXPECT_EQ(topErrorTotal({}), 0);
}

TEST(HomeTopErrors, GrammarCountsOnlyWhenShown) {
    HomeDashboard grammarOnly;
    grammarOnly.grammarPatterns = {{"Agreement", 2, {}, {}, ""}};
    EXPECT_FALSE(hasTopErrors(grammarOnly, false));
    EXPECT_TRUE(hasTopErrors(grammarOnly, true));
}

// The rows' counts are each language's counted words, never an English "s" on a number.
TEST(HomeTopErrors, CountsReadAsTheInterfaceLanguageCountsThem) {
    struct Row {
        const char16_t* locale;
        int count;
        const char16_t* slips;
        const char16_t* cases;
    };
    const Row rows[] = {{u"en", 1, u"1 slip", u"1 case"},      {u"en", 4, u"4 slips", u"4 cases"},
                        {u"de", 3, u"3 Fehler", u"3 Fälle"},   {u"ru", 2, u"2 ошибки", u"2 случая"},
                        {u"ru", 5, u"5 ошибок", u"5 случаев"}, {u"tr", 6, u"6 hata", u"6 örnek"}};
    for (const Row& r : rows) {
        const auto texts = lookupAppLocalizations(AppLocale::fromTag(QString::fromUtf16(r.locale)));
        EXPECT_EQ(texts->homeSlipCount(r.count), QString::fromUtf16(r.slips));
        EXPECT_EQ(texts->homeGrammarCount(r.count), QString::fromUtf16(r.cases));
    }
}

TEST(StreakCalendar, DurationsInShortForm) {
    struct Case {
        const char* locale;
        double seconds;
        const char* text;
    } cases[] = {{"en", 59, "59 sec"},   {"en", 90, "2 min"},      {"en", 3599, "60 min"},
                 {"en", 3600, "1 hr"},   {"en", 5400, "1.5 hr"},   {"en", 7200, "2 hr"},
                 {"en", 34560, "10 hr"}, {"en", 36000, "10 hr"},   {"en", -4, "0 sec"},
                 {"en", 0.4, "0 sec"},   {"de", 5400, "1,5 Std."}, {"ru", 300, "5 мин"},
                 {"ja", 21, "21 秒"},    {"fr", 3600, "1\u202Fh"}};
    for (const Case& c : cases)
        EXPECT_EQ(formatPracticeDuration(QString::fromLatin1(c.locale), c.seconds), QString::fromUtf8(c.text))
            << c.locale << " " << c.seconds;
}

TEST(StreakCalendar, GridMetricsByWidth) {
    struct Case {
        double width;
        int gap, cell;
    } cases[] = {{200, 3, 14},
                 {400, 4, 20},
                 {284, 4, 20},
                 {283, 3, 20},
                 {std::numeric_limits<double>::infinity(), 4, 20},
                 {std::numeric_limits<double>::quiet_NaN(), 4, 20}};
    for (const Case& c : cases) {
        const CalendarGridMetrics m = calendarGridMetrics(c.width);
        EXPECT_EQ(m.gap, c.gap) << c.width;
        EXPECT_EQ(m.cellWidth, c.cell) << c.width;
    }
}

TEST(StreakCalendar, LastDaysEndTodayAtUtcMidnightsAcrossClockChanges) {
    // 29 March 2026 is a daylight-saving change in Europe: the days stay a day apart.
    const auto days = lastDays(84, at(2026, 4, 2, 9));
    ASSERT_EQ(days.size(), 84u);
    EXPECT_EQ(days.back().date(), QDate(2026, 4, 2));
    EXPECT_EQ(days.front().date(), QDate(2026, 4, 2).addDays(-83));
    for (std::size_t i = 1; i < days.size(); ++i) EXPECT_EQ(days[i - 1].secsTo(days[i]), 86400);
    EXPECT_EQ(isoDay(days.back()), u"2026-04-02");
}

TEST(StreakCalendar, PractisedNeedsSessionsAndDuration) {
    const QDateTime now = at(2026, 12, 14);
    const PracticeActivityDay noDuration = practiceDay(now, 0, 2, 0);
    EXPECT_FALSE(isPracticed(&noDuration));
    EXPECT_FALSE(hasPracticeToday({noDuration}, now));
    EXPECT_TRUE(hasPracticeToday({practiceDay(now, 0, 1, 30)}, now));
    EXPECT_EQ(activityLevel(0), 0);
    EXPECT_EQ(activityLevel(3), 3);
    EXPECT_EQ(activityLevel(9), 4);
}

TEST(StreakCalendar, TooltipListsFourEntriesAndNamesTheRest) {
    const QDateTime now = at(2026, 12, 14, 18);
    const PracticeActivityDay day = practiceDay(now, 0, 6, 90);
    const QStringList lines = activityTooltip(en(), day.day, day).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 7);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("2026")) || lines[0].contains(QStringLiteral("14")));
    EXPECT_EQ(lines[1], u"9 min - 6 sessions");
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(" - 2 min - Take 6")))
        << lines[2].toStdString();  // earliest first
    EXPECT_EQ(lines[6], u"+2 more");
    const PracticeActivityDay one = practiceDay(now, 0, 1, 40);
    EXPECT_EQ(activityTooltip(en(), one.day, one).split(QLatin1Char('\n'))[1], u"40 sec - 1 session");
}

// The date, the times and the counts are the interface language's, whatever the system's locale.
TEST(StreakCalendar, TooltipWritesDatesTimesAndCountsInTheInterfaceLanguage) {
    const QDateTime now = at(2026, 12, 14, 18);
    const PracticeActivityDay day = practiceDay(now, 0, 6, 90);
    const auto de = lookupAppLocalizations(AppLocale::fromTag(u"de"));
    const struct {
        const AppLocalizations& texts;
        const char16_t *date, *sessions, *firstTime, *rest;
    } cases[] = {{en(), u"December 14, 2026", u"9 min - 6 sessions", u"5:00 PM - ", u"+2 more"},
                 {*de, u"14. Dezember 2026", u"9 Min. - 6 Einheiten", u"17:00 - ", u"+2 weitere"}};
    for (const auto& c : cases) {
        const QStringList lines = activityTooltip(c.texts, day.day, day).split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 7) << c.texts.localeName().toStdString();
        EXPECT_TRUE(lines[0].contains(QString::fromUtf16(c.date))) << lines[0].toStdString();
        EXPECT_EQ(lines[1], QString::fromUtf16(c.sessions));
        EXPECT_TRUE(lines[2].startsWith(QString::fromUtf16(c.firstTime))) << lines[2].toStdString();
        EXPECT_EQ(lines[6], QString::fromUtf16(c.rest));
    }
}

TEST(ActionGrid, ColumnsByWidth) {
    struct Case {
        int width, actions, columns;
    } cases[] = {{900, 3, 3}, {1400, 3, 3}, {899, 3, 2}, {620, 3, 2}, {619, 3, 1}, {900, 4, 2}, {300, 2, 1}};
    for (const Case& c : cases) EXPECT_EQ(numberedGridColumns(c.width, c.actions), c.columns) << c.width;
}

TEST(DailyGoal, CelebratesOncePerCrossing) {
    struct Step {
        int minutes, goal;
        bool celebrate;
    };
    struct Case {
        const char* name;
        int startMinutes, startGoal;
        std::vector<Step> steps;
    } cases[] = {
        {"14 then 15 then 16 of 15", 14, 15, {{15, 15, true}, {16, 15, false}}},
        {"opened at 20 of 15", 20, 15, {{20, 15, false}, {21, 15, false}}},
        {"goal raised then reached again", 15, 15, {{15, 20, false}, {20, 20, true}}},
        {"a goal of 0 is never reached", 0, 0, {{5, 0, false}, {60, 0, false}}},
    };
    for (const Case& c : cases) {
        DailyGoalWatch watch;
        watch.start(c.startMinutes, c.startGoal);
        for (const Step& s : c.steps) EXPECT_EQ(watch.update(s.minutes, s.goal), s.celebrate) << c.name;
    }
    EXPECT_EQ(DailyGoalWatch::fraction(5, 0), 0);
    EXPECT_EQ(DailyGoalWatch::fraction(30, 15), 1);
    EXPECT_DOUBLE_EQ(DailyGoalWatch::fraction(6, 15), 0.4);
}

TEST(Confetti, SameBurstEveryTimeFromTheCentreToInvisible) {
    const auto a = buildConfettiParticles(), b = buildConfettiParticles();
    ASSERT_EQ(a.size(), 72u);
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].angle, b[i].angle);
        EXPECT_EQ(a[i].color, b[i].color);
        EXPECT_GE(a[i].angle, -M_PI);
        EXPECT_LT(a[i].angle, 0.0);
        EXPECT_GE(a[i].distance, 70);
        EXPECT_LT(a[i].distance, 240);
        EXPECT_GE(a[i].size, 4);
        EXPECT_LT(a[i].size, 10);
        const ConfettiPlacement start = placeConfetti(a[i], 0, 400);
        EXPECT_DOUBLE_EQ(start.centre.x(), 200);
        EXPECT_DOUBLE_EQ(start.centre.y(), 22);
        EXPECT_DOUBLE_EQ(start.opacity, 1);
        EXPECT_DOUBLE_EQ(placeConfetti(a[i], 1, 400).opacity, 0);
    }
}

}  // namespace
}  // namespace tarvello::app
