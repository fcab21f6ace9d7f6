// Today's workout in the running application under Xvfb over a real learner database: the home
// screen's hero card opens the workout screen, every block runs through the stand-in exercise
// screen of the curriculum test's App build (its sessions and attempts are real rows) and is
// measured and completed by the workout service, the summary shows (also at 1600 and 390 px),
// and "Done for today" goes back home. The test side reads the finished plan row the App stored.
// A second run of the App with its clock a day ahead (libfaketime) does the next day's workout
// over the same database: its own plan row, and the skill evidence of both days.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "services/prefs/preference_store.hpp"
#include "startup/tests/whole_app_host.hpp"
#include "startup/tests/whole_app_main.hpp"
#include "startup/tests/whole_app_support.hpp"
#include "testsupport/e2e/build_tree.hpp"
#include "testsupport/e2e/private_servers.hpp"
#include "testsupport/e2e/settled_result.hpp"

namespace {

namespace wholeapp = tarvello::app::wholeapp;
namespace e2e = tarvello::app::e2e;
using namespace tarvello::app;

std::optional<WorkoutPlanRow> readPlan(const QString& dataHome, std::int64_t id) {
    const QString file = QDir(dataHome).filePath(QStringLiteral("tarvello/") + AppDatabase::fileName());
    std::shared_ptr<AppDatabase> db = e2e::settledResult(AppDatabase::openAt(file));
    if (!db) return std::nullopt;
    std::shared_ptr<ErrorLibrary> library = e2e::settledResult(ErrorLibrary::openOn(db, {}));
    std::optional<WorkoutPlanRow> row = e2e::settledResult(library->queryWorkoutPlanById(id));
    e2e::settledResult(library->close().then([] { return true; }));
    library.reset();
    QFuture<void> closing = AppDatabase::closeAllShared();
    db.reset();
    e2e::settle(closing, 60'000);
    return row;
}

// A German learner of English past onboarding, with the local models in place.
bool seedLearner(const QString& root) {
    if (!wholeapp::seedLocalModels(
            root, tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json"))))
        return false;
    PreferenceStore prefs(QDir(root).filePath("data/tarvello/preferences.json"));
    prefs.setBool(QStringLiteral("onboarding.complete"), true).waitForFinished();
    prefs.setString(QStringLiteral("settings.themeMode"), QStringLiteral("light")).waitForFinished();
    prefs.setString(QStringLiteral("settings.l1Language"), QStringLiteral("de")).waitForFinished();
    prefs.setString(QStringLiteral("settings.l2Language"), QStringLiteral("en-US")).waitForFinished();
    return true;
}

// Rows of the learner's database as text, one "a|b|c" per row.
QStringList readRows(const QString& dataHome, const std::string& sql,
                     const std::vector<std::string>& columns) {
    const QString file = QDir(dataHome).filePath(QStringLiteral("tarvello/") + AppDatabase::fileName());
    std::shared_ptr<AppDatabase> db = e2e::settledResult(AppDatabase::openAt(file));
    if (!db) return {};
    const QStringList out = e2e::settledResult(db->run<QStringList>([sql, columns](Connection& c) {
        QStringList rows;
        for (const ResultRow& r : c.select(sql)) {
            QStringList cells;
            for (const std::string& name : columns) {
                const auto& value = r.at(name);
                if (const auto* t = std::get_if<std::string>(&value))
                    cells << QString::fromStdString(*t);
                else if (const auto* i = std::get_if<std::int64_t>(&value))
                    cells << QString::number(*i);
                else
                    cells << QString();
            }
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }));
    db.reset();
    e2e::settle(AppDatabase::closeAllShared(), 60'000);
    return out;
}

// libfaketime (Debian faketime): the App's clocks moved by a whole offset.
const char* const kFakeTime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1";

// One whole workout from the home screen to its summary and back, the App's clock `daysLater`
// days ahead of the machine's.
wholeapp::Launch runWorkoutDay(const wholeapp::PrivateDisplay& display, const QTemporaryDir& root,
                               int daysLater, const QString& name) {
    QProcessEnvironment env = wholeapp::launchEnvironment(
        root.path(), display.display(), qEnvironmentVariable("TV_ENGINED_PROGRAM"), QString());
    const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
    if (daysLater > 0) {
        env.insert("LD_PRELOAD", QString::fromLatin1(kFakeTime));
        env.insert("FAKETIME", QStringLiteral("+%1d").arg(daysLater));
        // Every clock moves by the same offset, so timed waits on the monotonic clock (a thread's
        // join at shutdown) keep their real length.
        env.insert("FAKETIME_FORCE_MONOTONIC_FIX", "1");
        // The engine and its sidecars keep the machine's clock: only the App's day moves.
        env.insert("FAKETIME_SKIP_CMDS", "engined,python3,fake_asrd.py,fake_phonemed.py");
    }
    env.insert("E2E_PREFIX", root.filePath("prefix"));
    env.insert("E2E_SHOTS", QDir(shots.isEmpty() ? root.filePath("shots") : shots).filePath(name));
    env.insert("E2E_RESULT", root.filePath(name + ".json"));
    env.insert("E2E_THEME", "light");
    env.insert("E2E_DRIVER", "workout");
    return wholeapp::launchSelf(env, root.filePath(name + ".json"), root.filePath("data"), 420'000);
}

// Two days of workouts over one learner database: the App run today, then with its clock a day
// ahead. Each day's plan is its own row, and every trusted measurement of a skill's block is
// evidence under its own day.
TEST(WorkoutInTheApp, ASecondDaysWorkoutRecordsSkillEvidenceUnderItsOwnDay) {
    if (!QFileInfo::exists(QString::fromLatin1(kFakeTime))) GTEST_SKIP() << "faketime is not installed";
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-workout-days-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(seedLearner(root.path()));
    const wholeapp::Launch first = runWorkoutDay(display, root, 0, "day1");
    ASSERT_EQ(first.exitCode, 0) << wholeapp::why(first);
    ASSERT_EQ(first.result.value("failedAt").toString(), QString()) << wholeapp::why(first);
    const wholeapp::Launch second = runWorkoutDay(display, root, 1, "day2");
    ASSERT_EQ(second.exitCode, 0) << wholeapp::why(second);
    ASSERT_EQ(second.result.value("failedAt").toString(), QString()) << wholeapp::why(second);

    // A plan per day: the first a new learner's, the second a day later a normal one; both done.
    const QStringList plans =
        readRows(root.filePath("data"), "SELECT day, situation, status FROM workout_plans ORDER BY id",
                 {"day", "situation", "status"});
    ASSERT_EQ(plans.size(), 2) << plans.join("; ").toStdString();
    const QString day1 = plans[0].section('|', 0, 0), day2 = plans[1].section('|', 0, 0);
    EXPECT_EQ(QDate::fromString(day2, Qt::ISODate), QDate::fromString(day1, Qt::ISODate).addDays(1));
    EXPECT_EQ(plans[0].section('|', 1), QStringLiteral("firstDay|completed"));
    EXPECT_EQ(plans[1].section('|', 1), QStringLiteral("normal|completed"));

    // Each day's trusted success is evidence under that day, and the skill counts two sessions.
    const QStringList evidence =
        readRows(root.filePath("data"),
                 "SELECT session_key, skill_id, confidence, success FROM skill_evidence ORDER BY id",
                 {"session_key", "skill_id", "confidence", "success"});
    QSet<QString> sessions, skills;
    for (const QString& row : evidence) {
        sessions.insert(row.section('|', 0, 0));
        skills.insert(row.section('|', 1, 1));
        EXPECT_TRUE(QStringList({"usable|1", "high|1"}).contains(row.section('|', 2))) << row.toStdString();
    }
    EXPECT_EQ(sessions, (QSet<QString>{day1, day2})) << evidence.join("; ").toStdString();
    const QStringList states =
        readRows(root.filePath("data"), "SELECT skill_id, state, trusted_sessions FROM skill_states",
                 {"skill_id", "state", "trusted_sessions"});
    bool twoSessions = false;
    for (const QString& row : states)
        if (skills.contains(row.section('|', 0, 0)) && row.section('|', 2, 2) == QStringLiteral("2"))
            twoSessions = true;
    EXPECT_TRUE(twoSessions) << states.join("; ").toStdString();
}

TEST(WorkoutInTheApp, TheHeroCardStartsTodaysWorkoutAndItsBlocksRunToTheSummary) {
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-workout-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    QProcessEnvironment env = wholeapp::launchEnvironment(
        root.path(), display.display(), qEnvironmentVariable("TV_ENGINED_PROGRAM"), QString());
    ASSERT_TRUE(seedLearner(root.path()));
    const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
    env.insert("E2E_PREFIX", root.filePath("prefix"));
    env.insert("E2E_SHOTS", shots.isEmpty() ? root.filePath("shots") : shots);
    env.insert("E2E_RESULT", root.filePath("workout.json"));
    env.insert("E2E_THEME", "light");
    env.insert("E2E_DRIVER", "workout");
    const wholeapp::Launch l =
        wholeapp::launchSelf(env, root.filePath("workout.json"), root.filePath("data"), 420'000);
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    const int blocks = l.result.value("blocks").toInt();
    ASSERT_GE(blocks, 2) << wholeapp::why(l);
    EXPECT_EQ(l.result.value("started").toInt(), blocks) << "every block counted at its first run";
    EXPECT_EQ(l.result.value("outcomes").toInt(), blocks) << wholeapp::why(l);
    EXPECT_EQ(l.result.value("shots").toArray().size(), 7) << wholeapp::why(l);
    // The path block completed the path's first step, and the summary names its unit, also at
    // 1600 and 390 px, where no line of it reaches past the window's sides.
    EXPECT_TRUE(l.result.value("summaryTexts").toArray().contains(QStringLiteral("Unit 1 — step complete")))
        << wholeapp::why(l);
    for (const char* width : {"1600", "390"}) {
        const QJsonObject at = l.result.value("summaryAt").toObject().value(QLatin1String(width)).toObject();
        EXPECT_TRUE(at.value("texts").toArray().contains(QStringLiteral("Unit 1 — step complete")))
            << width << ": " << wholeapp::why(l);
        EXPECT_EQ(at.value("outside").toArray(), QJsonArray()) << width << ": " << wholeapp::why(l);
    }

    const std::optional<WorkoutPlanRow> row =
        readPlan(root.filePath("data"), l.result.value("planRowId").toInteger());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->status, WorkoutPlanStatus::completed);
    std::vector<std::string> expected;
    for (const QJsonValue& id : l.result.value("blockIds").toArray())
        expected.push_back(id.toString().toStdString());
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> done = row->doneBlockIds;
    std::sort(done.begin(), done.end());
    EXPECT_EQ(done, expected);
    EXPECT_GT(row->activeSeconds, 0);
}

}  // namespace

int main(int argc, char** argv) {
    return wholeapp::wholeAppTestMain(
        argc, argv, tarvello::app::e2e::buildRoot(), [](QWidget*) { return std::shared_ptr<QObject>(); },
        {.appLibrary = tarvello::app::e2e::buildPath(QStringLiteral(TARVELLO_CURRICULUM_APP_LIBRARY))});
}
