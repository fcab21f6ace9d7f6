// Today's workout in the running application under Xvfb over a real learner database: the home
// screen's hero card opens the workout screen, every block runs through the stand-in exercise
// screen of the curriculum test's App build (its sessions and attempts are real rows) and is
// measured and completed by the workout service, the summary shows, and "Done for today" goes
// back home. The test side reads the finished plan row the App stored.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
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

TEST(WorkoutInTheApp, TheHeroCardStartsTodaysWorkoutAndItsBlocksRunToTheSummary) {
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-workout-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    QProcessEnvironment env = wholeapp::launchEnvironment(
        root.path(), display.display(), qEnvironmentVariable("TV_ENGINED_PROGRAM"), QString());
    ASSERT_TRUE(wholeapp::seedLocalModels(
        root.path(), tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json"))));
    {
        PreferenceStore prefs(root.filePath("data/tarvello/preferences.json"));
        prefs.setBool(QStringLiteral("onboarding.complete"), true).waitForFinished();
        prefs.setString(QStringLiteral("settings.themeMode"), QStringLiteral("light")).waitForFinished();
        prefs.setString(QStringLiteral("settings.l1Language"), QStringLiteral("de")).waitForFinished();
        prefs.setString(QStringLiteral("settings.l2Language"), QStringLiteral("en-US")).waitForFinished();
    }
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
    EXPECT_EQ(l.result.value("shots").toArray().size(), 6) << wholeapp::why(l);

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
