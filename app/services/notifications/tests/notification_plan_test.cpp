// The reminder ladder: hours from the practice hour, the rule of each kind on a day, which body
// a day picks, the stakes details, the named last call and the softened last call under fatigue.

#include <gtest/gtest.h>

#include "l10n/localization.hpp"
#include "services/curriculum/curriculum_path.hpp"
#include "services/notifications/notification_plan.hpp"

namespace tarvello::app {
namespace {

std::shared_ptr<const AppLocalizations> planTexts(const char* tag = "en") {
    return lookupAppLocalizations(AppLocale::fromTag(QString::fromLatin1(tag)));
}

const NotificationEntry& rungEntry(NotificationRung r) {
    return notificationEntryOf(r);
}

TEST(NotificationPlan, TheLadderIsFiveKindsInTheirOrder) {
    QStringList ids;
    for (const NotificationEntry& e : notificationLadder()) ids << e.idText();
    EXPECT_EQ(
        ids, QStringList({"daily-start", "daily-streak-risk", "daily-goal", "daily-praise", "daily-return"}));
    EXPECT_EQ(kPraiseNotification().idText(), "daily-praise");
    EXPECT_EQ(notificationMascotAsset(rungEntry(NotificationRung::stakes).tone),
              "assets/notification_mascots/echo-worried.png");
}

TEST(NotificationPlan, HoursFollowThePracticeHour) {
    struct Case {
        int practiceHour, early, middle, last;
    };
    const Case cases[] = {
        {18, 14, 16, 18}, {13, 9, 11, 13}, {20, 16, 18, 20}, {9, 9, 9, 9}, {23, 16, 18, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.practiceHour);
        EXPECT_EQ(rungEntry(NotificationRung::casual).hourForPracticeHour(c.practiceHour), c.early);
        EXPECT_EQ(rungEntry(NotificationRung::returnAfterAbsence).hourForPracticeHour(c.practiceHour),
                  c.early);
        EXPECT_EQ(rungEntry(NotificationRung::stakes).hourForPracticeHour(c.practiceHour), c.middle);
        EXPECT_EQ(rungEntry(NotificationRung::lastCall).hourForPracticeHour(c.practiceHour), c.last);
        EXPECT_EQ(rungEntry(NotificationRung::praise).hourForPracticeHour(c.practiceHour), c.last);
    }
}

TEST(NotificationPlan, RulesPerDay) {
    const auto holding = [](const NotificationContext& c) {
        QStringList out;
        for (const NotificationEntry& e : notificationLadder())
            if (e.shouldSend(c)) out << e.idText();
        return out.join(' ');
    };
    struct Case {
        const char* name;
        NotificationContext context;
        const char* holds;
    };
    const Case cases[] = {
        {"a quiet day", {.daysSinceLastPractice = 1}, "daily-start daily-goal"},
        {"one second of practice", {.minutesToday = 1, .daysSinceLastPractice = 1}, "daily-praise"},
        {"one session, no minutes", {.sessionsToday = 1, .daysSinceLastPractice = 2}, "daily-praise"},
        {"a streak at risk",
         {.streakDays = 5, .daysSinceLastPractice = 1},
         "daily-start daily-streak-risk daily-goal"},
        {"a challenge",
         {.challengeDaysLeft = 3, .daysSinceLastPractice = 1},
         "daily-start daily-streak-risk daily-goal"},
        {"a streak of one, path due",
         {.streakDays = 1, .pathStageDue = true, .daysSinceLastPractice = 1},
         "daily-start daily-streak-risk daily-goal"},
        {"a streak of one, nothing due",
         {.streakDays = 1, .daysSinceLastPractice = 1},
         "daily-start daily-goal"},
        {"7 days after", {.streakDays = 5, .daysSinceLastPractice = 7}, "daily-return"},
        {"3 days after", {.daysSinceLastPractice = 3}, "daily-return"},
        {"14 days after", {.daysSinceLastPractice = 14}, "daily-return"},
        {"8 days after", {.daysSinceLastPractice = 8}, "daily-start daily-goal"},
        {"nothing in 14 days", {.daysSinceLastPractice = 15}, "daily-start daily-goal"},
    };
    for (const Case& c : cases) EXPECT_EQ(holding(c.context), c.holds) << c.name;
}

TEST(NotificationPlan, TheBodyMovesWithTheDayAndTheStreak) {
    const auto t = planTexts();
    // 1 January with a streak of 0 picks index 1 of every list.
    const NotificationContext newYear{.dayOfYear = 1};
    EXPECT_EQ(rungEntry(NotificationRung::casual).selectedBody(*t, newYear), t->notifCasual1());
    EXPECT_EQ(rungEntry(NotificationRung::lastCall).selectedBody(*t, newYear), t->notifLastCall1());
    EXPECT_EQ(rungEntry(NotificationRung::praise).selectedBody(*t, newYear), t->notifPraise1());
    EXPECT_EQ(rungEntry(NotificationRung::returnAfterAbsence).selectedBody(*t, newYear), t->notifReturn1());
    EXPECT_TRUE(rungEntry(NotificationRung::stakes).selectedBody(*t, newYear).startsWith(t->notifStakes1()));
    // Day 6 with a streak of 0 is the seventh casual body: the word body.
    EXPECT_EQ(rungEntry(NotificationRung::casual).selectedBody(*t, {.showsIpa = true, .dayOfYear = 6}),
              "Let’s try a word and look at its IPA together.");
    EXPECT_EQ(rungEntry(NotificationRung::casual).selectedBody(*t, {.showsIpa = false, .dayOfYear = 6}),
              "Let’s try a word and look at its spelling together.");
    // The streak shifts it: day 4 with a streak of 2 is the same index.
    EXPECT_EQ(rungEntry(NotificationRung::casual).selectedBody(*t, {.streakDays = 2, .dayOfYear = 4}),
              t->notifCasualSpelling());
}

TEST(NotificationPlan, StakesBodiesEndWithTheirDetail) {
    const auto t = planTexts();
    struct Case {
        NotificationContext context;
        const char* ending;
    };
    const Case cases[] = {
        {{.streakDays = 5}, "Your streak: 5 days."},
        {{.streakDays = 5, .challengeDaysLeft = 4, .challengeStake = 30}, "30 crystals in your challenge."},
        {{.challengeDaysLeft = 4, .challengeStake = 0}, "4 days in your challenge."},
        {{.challengeDaysLeft = 4}, "4 days in your challenge."},
        {{.streakDays = 1}, "Your next path stage is ready."},
    };
    for (const Case& c : cases) {
        const QString body = rungEntry(NotificationRung::stakes).selectedBody(*t, c.context);
        EXPECT_TRUE(body.endsWith(QLatin1Char(' ') + QString::fromUtf8(c.ending))) << body.toStdString();
    }
}

TEST(NotificationPlan, TheLastCallNamesTheLearnerAndSoftensUnderFatigue) {
    const auto en = planTexts();
    const NotificationEntry& last = rungEntry(NotificationRung::lastCall);
    const NotificationContext plain{.dayOfYear = 1};
    EXPECT_EQ(last.selectedBody(*en, plain), en->notifLastCall1());
    NotificationContext blank = plain;
    blank.firstName = QStringLiteral("   ");
    EXPECT_EQ(last.selectedBody(*en, blank), en->notifLastCall1());
    NotificationContext named = plain;
    named.firstName = QStringLiteral("  Ana ");
    EXPECT_EQ(last.selectedBody(*en, named), "Ana, " + en->notifLastCall1());
    EXPECT_EQ(last.effectiveTone(named), NotificationTone::determined);

    // Under fatigue: the casual list, the name in front, the curious picture.
    NotificationContext tired = named;
    tired.nagFatigueActive = true;
    EXPECT_EQ(last.selectedBody(*en, tired), "Ana, " + en->notifCasual1());
    EXPECT_EQ(last.effectiveTone(tired), NotificationTone::curious);
    EXPECT_EQ(notificationMascotAsset(last.effectiveTone(tired)),
              "assets/notification_mascots/echo-curious.png");
    EXPECT_EQ(rungEntry(NotificationRung::casual).effectiveTone(tired), NotificationTone::curious);
    EXPECT_EQ(rungEntry(NotificationRung::stakes).effectiveTone(tired), NotificationTone::worried);

    const auto ja = planTexts("ja"), zh = planTexts("zh");
    EXPECT_EQ(last.selectedBody(*ja, named), QString::fromUtf8("Ana、") + ja->notifLastCall1());
    EXPECT_EQ(last.selectedBody(*zh, named), QString::fromUtf8("Ana，") + zh->notifLastCall1());
}

TEST(NotificationPlan, FatigueHoldsUpToAndIncludingTheStoredDay) {
    const QDate today(2026, 12, 14);
    EXPECT_TRUE(notificationNagFatigueActiveOn("2026-12-14", today));
    EXPECT_TRUE(notificationNagFatigueActiveOn("2026-12-20", today));
    EXPECT_FALSE(notificationNagFatigueActiveOn("2026-12-13", today));
    EXPECT_FALSE(notificationNagFatigueActiveOn("", today));
    EXPECT_FALSE(notificationNagFatigueActiveOn("soon", today));
}

TEST(NotificationPlan, APathStageIsDueWhenTheCurrentStepIsToPractise) {
    const auto pathWith = [](std::initializer_list<CurriculumStepState> states) {
        CurriculumPath path;
        CurriculumUnit unit;
        int i = 0;
        for (CurriculumStepState s : states)
            unit.steps.append(CurriculumStep{.id = QString::number(i++), .state = s});
        path.units.append(unit);
        return path;
    };
    EXPECT_FALSE(notificationPathStageDue(nullptr));
    const CurriculumPath current = pathWith({CurriculumStepState::completed, CurriculumStepState::current});
    EXPECT_TRUE(notificationPathStageDue(&current));
    const CurriculumPath unlocked = pathWith({CurriculumStepState::completed, CurriculumStepState::unlocked});
    EXPECT_FALSE(notificationPathStageDue(&unlocked));
    const CurriculumPath done = pathWith({CurriculumStepState::completed});
    EXPECT_FALSE(notificationPathStageDue(&done));
}

}  // namespace
}  // namespace tarvello::app
