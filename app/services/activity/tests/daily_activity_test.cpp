// The day's rings: the fold of practice payloads, the ring goals, the local day's bounds, the
// projections that carry practice to other devices and the reader that counts both once.

#include <gtest/gtest.h>

#include <QDir>
#include <QPromise>
#include <QTimeZone>

#include "../../exercises/tests/settle.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "services/activity/daily_activity.hpp"
#include "services/activity/daily_activity_watcher.hpp"
#include "services/activity/learner_activity_projection.hpp"
#include "testsupport/data_home/scoped_data_home.hpp"
#include "util/account/active_account.hpp"

namespace tarvello::app {
namespace {

using testing::settle;

// Checks how practice becomes the day's three rings, from a fold over payloads up to databases on
// disk. The fold and ring tests work on values alone; the DayOnDisk tests insert usage events
// through an ErrorLibrary and read the day back through a reader with its own database handle. Two
// DeviceLibrary objects stand for two devices, with preference rows copied by hand in place of the
// sync. The watcher test holds its reads open through promises, so that it decides the order in
// which they finish.
const QSet<QString> kFocus{"θ", "ð", "ɹ"};

TEST(DailyActivityFold, SpokenTimeTiersAndTargets) {
    struct Case {
        const char* name;
        nlohmann::json payload;
        qint64 spokenMs;
        int tiers;
        int targets;
    };
    // Spoken time comes from spoken_ms, rounded (1234.6 gives 1235), or else from
    // seconds_in_capture times 1000 (2.5 gives 2500). When both are there only spoken_ms counts:
    // 10, not 9010.
    const Case cases[] = {
        {"spoken ms rounded", {{"spoken_ms", 1234.6}}, 1235, 0, 0},
        {"seconds in capture", {{"seconds_in_capture", 2.5}}, 2500, 0, 0},
        {"spoken ms wins over capture seconds", {{"spoken_ms", 10}, {"seconds_in_capture", 9}}, 10, 0, 0},
        {"neither", {{"items", 4}}, 0, 0, 0},
        {"completed adds tier and focus targets",
         {{"spoken_ms", 500}, {"tier", "word"}, {"targets", nlohmann::json::array({"θ", "x", 7})}},
         500,
         1,
         1},
        {"not completed adds only its spoken time",
         {{"spoken_ms", 500},
          {"tier", "word"},
          {"targets", nlohmann::json::array({"θ"})},
          {"completed", false}},
         500,
         0,
         0},
        {"unknown tier", {{"tier", "sentence"}}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // kFocus filters the targets: of θ, x and 7 only θ counts, since x is no focus sound and 7
        // is no string. A missing completed key counts as completed; a false one keeps the 500 ms
        // but drops tier and targets.
        const DailyActivity day = foldDailyActivity({c.payload}, kFocus, {});
        EXPECT_EQ(day.spokenMs, c.spokenMs);
        EXPECT_EQ(day.tiersPractised.size(), c.tiers);
        EXPECT_EQ(day.targetsPractised.size(), c.targets);
    }
    const DailyActivity sum = foldDailyActivity(
        {{{"spoken_ms", 1000}, {"tier", "word"}},
         {{"spoken_ms", 2000}, {"tier", "word"}, {"targets", nlohmann::json::array({"ɹ"})}}},
        kFocus, {600, 3, 3});
    EXPECT_EQ(sum.spokenMs, 3000);
    EXPECT_EQ(sum.tiersPractised, QSet<ExerciseTier>{ExerciseTier::word});
    EXPECT_EQ(sum.targets.voiceSeconds, 600);
}

TEST(DailyActivityRings, GoalsValuesAndProgress) {
    DailyActivity day;
    EXPECT_EQ(day.aim().goal, 1);  // no focus sounds
    day.focusSounds = {"a", "b", "c", "d", "e"};
    // The aim goal follows the number of focus sounds between 1 and 3: none gives 1, two give 2,
    // five give 3.
    EXPECT_EQ(day.aim().goal, 3);
    day.focusSounds = {"a", "b"};
    EXPECT_EQ(day.aim().goal, 2);

    day.spokenMs = 59'999;
    // Whole seconds, cut and not rounded: 59,999 ms is still 59, so the voice ring does not close
    // a moment early.
    EXPECT_EQ(day.voice().value, 59);
    EXPECT_EQ(day.voice().goal, 1500);
    EXPECT_EQ((QList<ActivityRingId>{day.rings()[0].id, day.rings()[1].id, day.rings()[2].id}),
              (QList<ActivityRingId>{ActivityRingId::voice, ActivityRingId::range, ActivityRingId::aim}));

    // A goal of 0 gives no progress instead of a division by zero, and 9 of 3 is held at 1.0, so a
    // ring that is over its goal can't make up for another one in the overall percentage.
    EXPECT_EQ((ActivityRing{5, 0, ActivityRingId::range}).progress(), 0.0);
    EXPECT_EQ((ActivityRing{9, 3, ActivityRingId::range}).progress(), 1.0);
    EXPECT_FALSE(day.allRingsClosed());

    day.targets.voiceSeconds = 60;
    day.spokenMs = 60'000;
    day.tiersPractised = {ExerciseTier::sound, ExerciseTier::word, ExerciseTier::passage};
    day.targetsPractised = {"a"};
    // voice 1, range 1, aim 1/2: (1 + 1 + 0.5) / 3 = 0.8333…
    EXPECT_EQ(day.overallPercent(), 83);
    day.targetsPractised = {"a", "b"};
    EXPECT_TRUE(day.allRingsClosed());
    EXPECT_EQ(day.overallPercent(), 100);
}

TEST(LearnerActivityProjectionForm, OnlySafeMetricsTravel) {
    const QDateTime at = QDateTime::fromString("2026-04-15T08:00:00Z", Qt::ISODate);
    const auto p = LearnerActivityProjection::fromUsageEvent(at, "practice_activity",
                                                             {{"seconds", 120},
                                                              {"items", 3},
                                                              {"tier", "word"},
                                                              {"activity_kind", "drill"},
                                                              {"targets", nlohmann::json::array({"θ", 7})}},
                                                             "sync-1");
    ASSERT_TRUE(p);
    // Compared as text because the order of keys is part of the form. The payload is a plain json
    // object, which sorts its keys, so the order seconds, items, tier, targets comes from the
    // projection itself. activity_kind and the number among the targets are left out.
    EXPECT_EQ(p->preferenceValue().dump(),
              nlohmann::ordered_json({{"at", at.toMSecsSinceEpoch()},
                                      {"eventKind", "practice_activity"},
                                      {"seconds", 120},
                                      {"items", 3},
                                      {"tier", "word"},
                                      {"targets", nlohmann::ordered_json::array({"θ"})}})
                  .dump());

    EXPECT_FALSE(
        LearnerActivityProjection::fromUsageEvent(at, "practice_activity", {{"source", "capture"}}, "s"));
    EXPECT_FALSE(LearnerActivityProjection::fromUsageEvent(at, "screen_visit", {{"seconds", 1}}, "s"));
    EXPECT_FALSE(LearnerActivityProjection::fromUsageEvent(at, "practice_activity", {{"seconds", 1}}, ""));
    const auto capture = LearnerActivityProjection::fromUsageEvent(
        at, "capture_complete", {{"seconds_in_capture", 4.5}, {"words", 9}, {"title", "x"}}, "s");
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->metrics, (nlohmann::ordered_json{{"seconds_in_capture", 4.5}, {"words", 9}}));

    // Back from a preference.
    EXPECT_FALSE(LearnerActivityProjection::usageSyncIdFromPreferenceKey("learner_activity."));
    EXPECT_FALSE(LearnerActivityProjection::usageSyncIdFromPreferenceKey("other.x"));
    EXPECT_FALSE(LearnerActivityProjection::fromPreference(
        "learner_activity.", {{"at", 1}, {"eventKind", "practice_activity"}, {"items", 1}}));
    // The time may come as ISO text with an offset, turned to UTC (10:30 at +02:00 is 08:30), or
    // as epoch milliseconds, also when stored as a floating-point number. Text that is no date
    // rejects the preference.
    const auto iso = LearnerActivityProjection::fromPreference(
        "learner_activity.s2",
        {{"at", "2026-04-15T10:30:00+02:00"}, {"eventKind", "capture_complete"}, {"words", 3}});
    ASSERT_TRUE(iso);
    EXPECT_EQ(iso->at, QDateTime::fromString("2026-04-15T08:30:00Z", Qt::ISODate));
    EXPECT_EQ(iso->usageSyncId, "s2");
    const auto ms = LearnerActivityProjection::fromPreference(
        "learner_activity.s3", {{"at", 1776240000000.0}, {"eventKind", "practice_activity"}, {"items", 1}});
    ASSERT_TRUE(ms);
    EXPECT_EQ(ms->at.toMSecsSinceEpoch(), 1776240000000);
    EXPECT_FALSE(LearnerActivityProjection::fromPreference(
        "learner_activity.s4", {{"at", "yesterday"}, {"eventKind", "practice_activity"}, {"items", 1}}));

    // The left side is a JSON string that holds JSON text, the right side a real object. Both come
    // out as {"a":[{"c":2,"d":1}],"b":1}, with the inner object sorted too.
    EXPECT_EQ(canonicalActivityJson(nlohmann::json("{\"b\":1,\"a\":[{\"d\":1,\"c\":2}]}")),
              canonicalActivityJson(nlohmann::json{
                  {"a", nlohmann::json::array({nlohmann::json{{"c", 2}, {"d", 1}}})}, {"b", 1}}));
}

// One device's data folder (its own XDG_DATA_HOME) with the guest's learner database in it.
class DeviceLibrary {
  public:
    DeviceLibrary() {
        const ActiveAccount guest;
        // dir_ is declared first, so the data home is already switched when this opens the
        // database. path_ is taken now because a second DeviceLibrary moves the data root to its
        // own folder.
        library_ = settle(ErrorLibrary::open(guest, NotationServices{}));
        path_ = QDir(ActiveAccount::dataRoot()).filePath(AppDatabase::fileName());
    }
    ErrorLibrary& operator*() { return *library_; }
    ErrorLibrary* operator->() { return library_.get(); }
    // The reader opens a handle of its own on the folder's database.
    DailyActivityReader reader() const {
        // The path is copied into the opener, so the reader doesn't depend on this object.
        // unwrap() flattens the future inside a future that then() gives when its function returns
        // a future itself.
        return DailyActivityReader([path = path_] {
            return AppDatabase::openAt(path)
                .then([](std::shared_ptr<AppDatabase> db) {
                    return ErrorLibrary::openOn(std::move(db), NotationServices{});
                })
                .unwrap();
        });
    }

  private:
    testsupport::ScopedDataHome dir_{{.templatePath = QDir::tempPath() + "/tv-device-XXXXXX"}};
    std::shared_ptr<ErrorLibrary> library_;
    QString path_;
};

class DayOnDisk : public ::testing::Test {
  protected:
    void TearDown() override { settle(AppDatabase::closeAllShared()); }
    // Berlin local time of the test day.
    static QDateTime local(const char* time) {
        return QDateTime(QDate(2026, 4, 15), QTime::fromString(time, "HH:mm"), QTimeZone::systemTimeZone());
    }
    static void practise(DeviceLibrary& lib, const QDateTime& at, nlohmann::ordered_json payload,
                         const char* kind = "practice_activity") {
        settle(lib->insertUsageEvent(kind, at.toUTC(), "1.0.0+1", payload));
    }
    const QDateTime now_ = local("20:00");
};

TEST_F(DayOnDisk, TheReaderCountsTheLocalDayOnly) {
    DeviceLibrary lib;
    practise(lib, local("00:00").addSecs(-60), {{"spoken_ms", 1000}});  // 23:59 yesterday
    practise(lib, local("00:00"), {{"spoken_ms", 2000}, {"tier", "word"}});
    practise(lib, local("12:00"), {{"seconds_in_capture", 3.0}}, "capture_complete");
    practise(lib, local("12:30"), {{"spoken_ms", 99000}}, "screen_visit");
    const DailyActivity day = settle(lib.reader().read({2400, 3, 3}, now_));
    // 2000 ms from midnight and 3.0 s of capture make 5000. The event at 00:00 itself belongs to
    // the day, the one 60 s earlier doesn't, and screen_visit is no ring event, so its 99000 ms
    // are ignored.
    EXPECT_EQ(day.spokenMs, 5000);
    EXPECT_EQ(day.tiersPractised, QSet<ExerciseTier>{ExerciseTier::word});
    EXPECT_EQ(day.targets.voiceSeconds, 2400);
}

TEST_F(DayOnDisk, ATakeAnnouncedTwiceCountsOnce) {
    DeviceLibrary lib;
    // The capture screen's two announcements of one take, a fraction of a second apart.
    practise(lib, local("09:00"), {{"seconds_in_capture", 4.0}, {"words", 7}}, "capture_complete");
    // This event and the one 200 ms before are one take. Its 3800 ms count and the 4.0 s don't, so
    // the day has 3800 + 3000 = 6800 ms and not 10800.
    practise(lib, local("09:00").addMSecs(200),
             {{"source", "capture"}, {"spoken_ms", 3800}, {"tier", "passage"}, {"items", 1}});
    // A take of an older build, announced only as a capture.
    practise(lib, local("11:00"), {{"seconds_in_capture", 3.0}, {"words", 4}}, "capture_complete");
    const DailyActivity day = settle(lib.reader().read({}, now_));
    EXPECT_EQ(day.spokenMs, 3800 + 3000);
    EXPECT_EQ(day.tiersPractised, QSet<ExerciseTier>{ExerciseTier::passage});
}

TEST_F(DayOnDisk, AnUnopenableDatabaseGivesTheEmptyDayWithTheDefaultGoal) {
    const DailyActivityReader broken([] {
        return QtFuture::makeExceptionalFuture<std::shared_ptr<ErrorLibrary>>(
            std::make_exception_ptr(std::runtime_error("no database")));
    });
    const DailyActivity day = settle(broken.read({2400, 3, 3}, now_));
    // The whole result is the empty day, so the requested goal of 2400 s is dropped too and the
    // voice goal is the default 1500.
    EXPECT_EQ(day, DailyActivity::empty());
    EXPECT_EQ(day.voice().goal, 1500);
}

TEST_F(DayOnDisk, AReadWhoseOpeningIsAbandonedGivesTheEmptyDay) {
    // The database worker drops its pending opens when the databases close (the app quits):
    // the open's promise goes without a result.
    const DailyActivityReader abandoned([] {
        // Destroying a started QPromise that never finished cancels its future, so there is
        // neither a result nor an exception of the opener's own. A plain then() continuation
        // doesn't run on a cancelled future, so the reader has to treat this apart from a failed
        // open.
        QPromise<std::shared_ptr<ErrorLibrary>> dropped;
        dropped.start();
        return dropped.future();
    });
    QFuture<DailyActivity> read = abandoned.read({2400, 3, 3}, now_);
    const DailyActivity day = settle(read);
    EXPECT_EQ(day, DailyActivity::empty());
}

TEST_F(DayOnDisk, PracticeOnOneDeviceCountsOnceOnBoth) {
    DeviceLibrary first, second;
    practise(first, local("09:00"), {{"spoken_ms", 4000}, {"tier", "phrase"}, {"source", "phrase_practice"}});
    practise(first, local("09:10"), {{"source", "capture"}});  // nothing safe: no projection

    EXPECT_EQ(settle(LearnerActivityProjection::project(*first, [] { return true; })), 1);
    EXPECT_EQ(settle(LearnerActivityProjection::project(*first, [] { return true; })), 0);  // current already

    // The sync carries the preference rows as they are to the other device.
    const auto copies = settle(first->queryLiveAppPreferences());
    ASSERT_EQ(copies.size(), 1u);
    // Only the preference reaches the second device, which has no usage event of its own, so its
    // 4000 ms and the phrase tier below can come only from the projection.
    for (const auto& [key, row] : copies) settle(second->setAppPreference(key, *row.value));

    // The first device counts its event once, not once more for its own projection.
    EXPECT_EQ(settle(first.reader().read({}, now_)).spokenMs, 4000);
    const DailyActivity there = settle(second.reader().read({}, now_));
    EXPECT_EQ(there.spokenMs, 4000);
    EXPECT_EQ(there.tiersPractised, QSet<ExerciseTier>{ExerciseTier::phrase});
}

TEST_F(DayOnDisk, ADeletedProjectionIsNotWrittenAgain) {
    DeviceLibrary lib;
    practise(lib, local("09:00"), {{"items", 2}});
    ASSERT_EQ(settle(LearnerActivityProjection::project(*lib, [] { return true; })), 1);
    // Marks the row as deleted instead of removing it. The row left behind is what lets project()
    // tell a deleted projection from one never written; without it the event would look like a
    // missing preference and be projected again.
    settle(lib->database().run<void>([](Connection& c) {
        c.execute("UPDATE app_preferences SET deleted_at = 1 WHERE key LIKE 'learner_activity.%'");
    }));
    EXPECT_EQ(settle(LearnerActivityProjection::project(*lib, [] { return true; })), 0);
    // A run that is no longer current writes nothing.
    practise(lib, local("10:00"), {{"items", 3}});
    EXPECT_EQ(settle(LearnerActivityProjection::project(*lib, [] { return false; })), 0);
    // Writes 1, for the 10:00 event: the stopped run left it to be done later, and the deleted
    // 09:00 one stays out.
    EXPECT_EQ(settle(LearnerActivityProjection::project(*lib, [] { return true; })), 1);
}

TEST(DailyActivityWatcherReads, OnlyTheNewestReadApplies) {
    Notifier<std::int64_t> revision{0};
    Notifier<int> ambition{25};
    QList<std::shared_ptr<QPromise<DailyActivity>>> pending;
    QList<int> asked;
    QObject view;
    auto* watcher = new DailyActivityWatcher(
        [&](const DailyActivityTargets& targets) {
            asked << targets.voiceSeconds;
            auto promise = std::make_shared<QPromise<DailyActivity>>();
            promise->start();
            pending << promise;
            return promise->future();
        },
        revision, &view);
    const auto answer = [&](int index, qint64 spokenMs) {
        DailyActivity day;
        day.spokenMs = spokenMs;
        pending[index]->addResult(day);
        pending[index]->finish();
        // Lets the answer reach the watcher through the event loop; the second pass takes what the
        // first one may have queued.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };

    revision.set(1);  // before the first dependency change: no read
    EXPECT_TRUE(asked.isEmpty());
    watcher->dependenciesChanged(&ambition);
    ASSERT_EQ(asked, QList<int>{1500});
    watcher->dependenciesChanged(&ambition);  // the same store: nothing
    EXPECT_EQ(asked.size(), 1);

    // A change of the store's value starts a read without another dependenciesChanged(). The
    // ambition is asked for in seconds: 25 * 60 = 1500 before, 40 * 60 = 2400 now.
    ambition.set(40);
    ASSERT_EQ(asked, (QList<int>{1500, 2400}));
    answer(1, 2000);  // the newer read lands first
    answer(0, 1000);  // the overtaken one is dropped
    EXPECT_EQ(watcher->activity().spokenMs, 2000);

    revision.set(2);
    ASSERT_EQ(asked.size(), 3);
    // Read 2 is still open here. Finishing its promise must not call into the deleted watcher, and
    // running the loop afterwards gives a queued call the chance to show up.
    delete watcher;  // the view goes before its read completes
    pending[2]->addResult(DailyActivity{});
    pending[2]->finish();
    QCoreApplication::processEvents();
}

}  // namespace
}  // namespace tarvello::app
