// The scheduler over a real database file with practice rows for the tested days, a fake clock
// (its timers too) and a fake host on the notifications channel. Local time is UTC here.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTimeZone>

#include "../../exercises/tests/settle.hpp"
#include "../../settings/tests/settings_fixture.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/dao/practice_activity.hpp"
#include "engine/db/app_database.hpp"
#include "fake_notification_host.hpp"
#include "l10n/localization.hpp"
#include "services/activity/activity_hub.hpp"
#include "services/notifications/daily_reminder_scheduler.hpp"
#include "services/prefs/preference_store.hpp"
#include "services/workspace/active_workspace.hpp"
#include "testsupport/data_home/scoped_data_home.hpp"
#include "util/core/clock.hpp"

namespace tarvello::app {
namespace {

using testing::FakeNotificationHost;
using testing::settle;

// A Monday in December, 10:00.
const QDateTime kMonday10(QDate(2026, 12, 14), QTime(10, 0), QTimeZone::utc());

class SchedulerOnDisk : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        prefs = std::make_unique<PreferenceStore>(ActiveAccount::preferencesPath());
        store =
            testing_support::await(SettingsStore::load(*prefs, account, testing_support::noLibrary(), log));
        settle(store->setRemindersEnabled(true));
        settle(store->setStreakRemindersEnabled(true));
        db = settle(AppDatabase::openAt(dir.filePath(AppDatabase::fileName())));
        library = settle(ErrorLibrary::openOn(db, NotationServices{}));
        auto& calendar = db->lazyDao<PracticeCalendarClock>();
        calendar.setTimeZone(QTimeZone::utc());
        calendar.setClock([this] { return clock.now().toMSecsSinceEpoch(); });
        workspace = ActiveWorkspace::fromSettings(*store).id;
    }
    void TearDown() override {
        scheduler.reset();
        settle(DailyReminderScheduler::rearmQueueIdle());
        settle(library->close());
        library.reset();
        db.reset();
        settle(AppDatabase::closeAllShared());
    }

    DailyReminderScheduler& make() {
        DailyReminderDependencies deps;
        deps.openLibrary = [this] { return ErrorLibrary::openOn(db, NotationServices{}); };
        deps.account = &account;
        deps.clock = &clock;
        deps.inForeground = [this] { return inFront; };
        deps.log = &log;
        scheduler = std::make_unique<DailyReminderScheduler>(*store, host.client(), deps);
        return *scheduler;
    }
    // Lets every queued re-arm finish, and the event loop run a while for the rest (timer fires
    // and their context loads, which no queue tracks).
    void idle(int ms = 150) {
        QElapsedTimer t;
        t.start();
        do {
            settle(DailyReminderScheduler::rearmQueueIdle());
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        } while (t.elapsed() < ms);
        settle(DailyReminderScheduler::rearmQueueIdle());
    }
    bool waitFor(const std::function<bool()>& done, int ms = 10000) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms) idle(20);
        return done();
    }
    void advanceTo(const QDateTime& at) {
        clock.advance(clock.now().msecsTo(at));
        idle();
    }
    void addTake(const QDateTime& at, double seconds = 60) {
        Capture c;
        c.title = "take";
        c.startedAt = at;
        c.durationS = seconds;
        c.score = 70;
        c.transcriptJson = R"({"words":[{}]})";
        c.workspaceId = workspace.toStdString();
        c.l2Code = "fr-FR";
        settle(library->addCapture(c));
    }
    LearnerActivity practice(const QDateTime& at) const {
        LearnerActivity a;
        a.activityKind = "capture";
        a.source = "capture";
        a.at = at;
        a.seconds = 30;
        a.spokenMs = 20000;
        a.items = 1;
        a.workspaceId = workspace;
        return a;
    }
    // The reminders the last re-arm armed, as "<id> <local time>", after its cancel by prefix.
    QStringList armed() const {
        QStringList out;
        for (const auto& c : host.calls) {
            if (c.method == "cancelPrefix") out.clear();
            if (c.method != "scheduleOnce") continue;
            const QDateTime at(QDate(c.args["year"].toInt(), c.args["month"].toInt(), c.args["day"].toInt()),
                               QTime(c.args["hour"].toInt(), c.args["minute"].toInt()));
            out << c.args["id"].toString() + " " + at.toString("MM-dd hh:mm");
        }
        return out;
    }
    QStringList events() const {
        QStringList out;
        for (const CaptureLogEntry& e : log.snapshot()) out.prepend(e.event);
        return out;
    }

    testsupport::ScopedDataHome dir{{.templatePath = QDir::tempPath() + "/tv-reminders-XXXXXX"}};
    ActiveAccount account;
    CaptureLog log;
    std::unique_ptr<PreferenceStore> prefs;
    std::shared_ptr<SettingsStore> store;
    std::shared_ptr<AppDatabase> db;
    std::shared_ptr<ErrorLibrary> library;
    QString workspace;
    FakeClock clock{kMonday10};
    FakeNotificationHost host;
    bool inFront = true;
    std::unique_ptr<DailyReminderScheduler> scheduler;
};

TEST_F(SchedulerOnDisk, AMorningReplanArmsTheRestOfTheDayTheReturnDaysAndNoFallbackOnOne) {
    // Practice on the two days before: a streak of 2 is at risk, yesterday was the last practice.
    addTake(kMonday10.addDays(-1));
    addTake(kMonday10.addDays(-2));
    make().start();
    idle();
    EXPECT_EQ(
        armed(),
        QStringList(
            {"daily-2026-12-14-daily-start 12-14 14:00", "daily-2026-12-14-daily-streak-risk 12-14 16:00",
             "daily-2026-12-14-daily-goal 12-14 18:00", "daily-2026-12-16-daily-return 12-16 14:00",
             "daily-2026-12-20-daily-return 12-20 14:00", "daily-2026-12-27-daily-return 12-27 14:00"}))
        << "the fallback would fall on the 3-day return date";
    EXPECT_EQ(host.ids("cancel"), QStringList({"daily-fallback"}));
    EXPECT_EQ(host.ids("cancelPrefix", "prefix"), QStringList({"daily-"}));
    EXPECT_EQ(store->lastCallPendingDay.value(), "2026-12-14");
    // The worried picture for the risk, the determined one for the goal.
    EXPECT_EQ(
        host.last("scheduleOnce", "daily-2026-12-14-daily-streak-risk")->args["attachmentPng"].toByteArray(),
        "assets/notification_mascots/echo-worried.png");
    EXPECT_TRUE(host.last("scheduleOnce", "daily-2026-12-14-daily-streak-risk")
                    ->args["body"]
                    .toString()
                    .endsWith("Your streak: 2 days."));

    // At 17:00 only the goal is still ahead today.
    host.clear();
    advanceTo(kMonday10.addSecs(7 * 3600));
    scheduler->reschedule();
    idle();
    QStringList today = armed().filter("daily-2026-12-14-");
    EXPECT_EQ(today, QStringList({"daily-2026-12-14-daily-goal 12-14 18:00"}));
}

TEST_F(SchedulerOnDisk, TheFallbackIsTwoDaysAheadAtHalfPastSeven) {
    struct Case {
        QTime at;
        const char* fallback;
    };
    const Case cases[] = {{QTime(10, 0), "daily-fallback 12-16 19:30"},
                          {QTime(21, 0), "daily-fallback 12-17 19:30"}};
    make().start();
    for (const Case& c : cases) {
        host.clear();
        advanceTo(QDateTime(kMonday10.date(), c.at, QTimeZone::utc()));
        scheduler->reschedule();
        idle();
        EXPECT_TRUE(armed().contains(c.fallback)) << armed().join(", ").toStdString();
    }
}

TEST_F(SchedulerOnDisk, TheFirstPracticeOfTheDayArmsThePraiseAndNothingElseOfToday) {
    make().start();
    idle();
    host.clear();
    const QDateTime at11 = kMonday10.addSecs(3600);
    advanceTo(at11);
    settle(scheduler->onActivity(practice(at11)));
    idle();
    EXPECT_EQ(armed().filter("daily-2026-12-14-"),
              QStringList({"daily-2026-12-14-daily-praise 12-14 11:02"}));
    // Practice today: the return days count from today.
    EXPECT_EQ(armed().filter("daily-return"), QStringList({"daily-2026-12-17-daily-return 12-17 14:00",
                                                           "daily-2026-12-21-daily-return 12-21 14:00",
                                                           "daily-2026-12-28-daily-return 12-28 14:00"}));
    EXPECT_EQ(host.last("scheduleOnce", "daily-2026-12-14-daily-praise")->args["attachmentPng"].toByteArray(),
              "assets/notification_mascots/echo-proud.png");

    // A second practice neither moves nor re-arms it.
    const QDateTime at1130 = at11.addSecs(1800);
    advanceTo(at1130);
    settle(scheduler->onActivity(practice(at1130)));
    idle();
    EXPECT_EQ(scheduler->praiseAt(), at11.addSecs(120).toLocalTime());
    EXPECT_TRUE(armed().filter("daily-2026-12-14-").isEmpty()) << "11:02 has passed";

    // The decision survives a restart of the scheduler on the same day.
    scheduler.reset();
    make().start();
    idle();
    EXPECT_EQ(scheduler->praiseAt(), std::nullopt);
    EXPECT_TRUE(store->praiseState.value().contains("\"day\":\"2026-12-14\""));
}

TEST_F(SchedulerOnDisk, PraiseKeepsItsDistanceFromTheEveningAndTheLastReminder) {
    struct Case {
        QTime at;
        bool praised;
    };
    // 19:59 + 2 minutes is past 20:00; 18:30 is within 90 minutes after the 18:00 goal; 17:40 is
    // 100 minutes after the 16:00 risk.
    const Case cases[] = {{QTime(19, 59), false}, {QTime(18, 30), false}, {QTime(17, 40), true}};
    for (const Case& c : cases) {
        const QDateTime at(kMonday10.date().addDays(&c - cases), c.at, QTimeZone::utc());
        advanceTo(at);
        make().start();
        idle();
        settle(scheduler->onActivity(practice(at)));
        EXPECT_EQ(scheduler->praiseAt().has_value(), c.praised) << c.at.toString().toStdString();
        scheduler.reset();
    }
}

TEST_F(SchedulerOnDisk, PracticeFoundOnlyInTheRecordsTakesTheDaysPraiseWithoutAny) {
    addTake(kMonday10.addSecs(-3600), 1);  // one second of practice at 09:00
    make().start();
    idle();
    EXPECT_TRUE(armed().filter("daily-2026-12-14-").isEmpty());
    settle(scheduler->onActivity(practice(kMonday10)));
    idle();
    EXPECT_EQ(scheduler->praiseAt(), std::nullopt);
    EXPECT_TRUE(armed().filter("daily-praise").isEmpty());
}

TEST_F(SchedulerOnDisk, TwoIgnoredLastCallsInARowSoftenItForAWeek) {
    make().start();
    idle();
    EXPECT_EQ(store->lastCallPendingDay.value(), "2026-12-14");
    // The midnight re-plans roll the bookkeeping: Tuesday counts one miss, Wednesday two.
    advanceTo(kMonday10.addDays(1));
    EXPECT_EQ(store->lastCallMisses.value(), 1);
    EXPECT_EQ(store->lastCallPendingDay.value(), "2026-12-15");
    advanceTo(kMonday10.addDays(2));
    EXPECT_EQ(store->nagFatigueUntilDay.value(), "2026-12-23");
    EXPECT_EQ(store->lastCallMisses.value(), 0);
    EXPECT_EQ(store->lastCallPendingDay.value(), "") << "a softened last call marks no pending day";
    const auto* goal = host.last("scheduleOnce", "daily-2026-12-16-daily-goal");
    ASSERT_NE(goal, nullptr);
    EXPECT_EQ(goal->args["attachmentPng"].toByteArray(), "assets/notification_mascots/echo-curious.png");
    const auto en = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    const int index = (QDate(2026, 12, 16).dayOfYear() + 0) % 7;
    const QString casual[] = {en->notifCasual0(),       en->notifCasual1(), en->notifCasual2(),
                              en->notifCasual3(),       en->notifCasual4(), en->notifCasual5(),
                              en->notifCasualSpelling()};
    if (index != 6) {
        EXPECT_EQ(goal->args["body"].toString(), casual[index]);
    }
}

TEST_F(SchedulerOnDisk, WhenTheSystemRefusesTodaysRemindersComeInTheForeground) {
    settle(store->setPracticeHour(13));  // 09:00, 11:00 and 13:00
    host.answer = [](const testing::RecordedNotificationCall& c) {
        return channels::MethodResponse::success(c.method != "scheduleOnce");
    };
    const QDate tuesday = kMonday10.date().addDays(1);
    const auto at = [&](int hour, int minute = 0) {
        return QDateTime(tuesday, QTime(hour, minute), QTimeZone::utc());
    };
    advanceTo(at(8));
    make().start();
    idle();
    EXPECT_TRUE(events().contains("notifications.schedule.blocked"));
    // The risk holds only when the generated path has a stage due; it is not what this tests.
    const auto shown = [&] {
        QStringList ids = host.ids("show");
        ids.removeAll("daily-streak-risk-2026-12-15");
        return ids;
    };
    advanceTo(at(9));
    ASSERT_TRUE(waitFor([&] { return shown().contains("daily-start-2026-12-15"); }));
    advanceTo(at(11));
    idle();
    advanceTo(at(13));
    ASSERT_TRUE(waitFor([&] { return shown().contains("daily-goal-2026-12-15"); }));
    idle();
    EXPECT_EQ(shown(), QStringList({"daily-start-2026-12-15", "daily-goal-2026-12-15"}));
    EXPECT_EQ(host.last("show", "daily-goal-2026-12-15")->args["attachmentPng"].toByteArray(),
              "assets/notification_mascots/echo-determined.png");
    EXPECT_EQ(store->lastCallPendingDay.value(), "2026-12-15");
    // Each at most once a day.
    scheduler->reschedule();
    advanceTo(at(19));
    EXPECT_EQ(shown().size(), 2);
}

TEST_F(SchedulerOnDisk, ARefusedPraiseIsShownInTheForegroundAtItsTime) {
    settle(store->setPracticeHour(15));  // 11:00, 13:00 and 15:00
    host.answer = [](const testing::RecordedNotificationCall& c) {
        return channels::MethodResponse::success(c.method != "scheduleOnce");
    };
    const QDateTime nine(kMonday10.date().addDays(1), QTime(9, 0), QTimeZone::utc());
    advanceTo(nine);
    make().start();
    idle();
    settle(scheduler->onActivity(practice(nine)));
    idle();
    ASSERT_EQ(scheduler->praiseAt(), nine.addSecs(120).toLocalTime());
    advanceTo(nine.addSecs(120));
    ASSERT_TRUE(waitFor([&] { return !host.ids("show").isEmpty(); }));
    EXPECT_EQ(host.ids("show"), QStringList({"daily-praise-2026-12-15"}));
}

TEST_F(SchedulerOnDisk, TheFinalReminderRaisesTheInAppCueOnlyInFront) {
    make().start();
    idle();
    advanceTo(QDateTime(kMonday10.date(), QTime(18, 0), QTimeZone::utc()));
    ASSERT_TRUE(waitFor([] { return appInAppNotificationCue().value().has_value(); }));
    const auto& cue = appInAppNotificationCue().value();
    ASSERT_TRUE(cue.has_value());
    EXPECT_EQ(cue->entry->idText(), "daily-goal");
    EXPECT_EQ(cue->hour, 18);
    const auto en = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    EXPECT_EQ(inAppCueLabel(*en, cue->hour), "Next nudge · 18:00");
    // Every re-plan clears it.
    scheduler->reschedule();
    EXPECT_FALSE(appInAppNotificationCue().value().has_value());

    inFront = false;
    advanceTo(kMonday10.addDays(1).addSecs(8 * 3600));
    EXPECT_FALSE(appInAppNotificationCue().value().has_value());
}

TEST_F(SchedulerOnDisk, AReplacedSchedulersWaitingRearmEndsBeforeTheNewOnesStarts) {
    make().start();
    auto old = std::move(scheduler);
    old->dispose();
    make().start();
    idle();
    EXPECT_EQ(host.ids("cancelPrefix", "prefix").size(), 1) << "the disposed one armed nothing";
    EXPECT_TRUE(ActivityHub::hasObserver(DailyReminderScheduler::kObserverId));
    scheduler.reset();
    EXPECT_FALSE(ActivityHub::hasObserver(DailyReminderScheduler::kObserverId));
}

TEST_F(SchedulerOnDisk, SwitchedOffRemindersArmNothing) {
    settle(store->setRemindersEnabled(false));
    settle(store->setStreakRemindersEnabled(false));
    make().start();
    idle();
    EXPECT_TRUE(armed().isEmpty());
    // Turning one on re-plans by itself.
    settle(store->setRemindersEnabled(true));
    idle();
    EXPECT_TRUE(armed().contains("daily-2026-12-14-daily-start 12-14 14:00"));
}

}  // namespace
}  // namespace tarvello::app
