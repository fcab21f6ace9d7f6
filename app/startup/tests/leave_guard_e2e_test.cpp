// Leaving a practice session in the running application under Xvfb, light and dark: Library,
// "All exercises" for fr-FR with the boundary kind named for liaison, a stand-in boundary
// exercise started from its tile, three answers with the mascot's line on the third, Escape and
// "Keep practicing" (wide and narrow),
// then History and "Leave". The test side reads the session row the App left: abandoned.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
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

std::vector<ExerciseSessionRow> storedStandInSessions(const QString& dataHome) {
    const QString file = QDir(dataHome).filePath(QStringLiteral("tarvello/") + AppDatabase::fileName());
    std::shared_ptr<AppDatabase> db = e2e::settledResult(AppDatabase::openAt(file));
    if (!db) return {};
    std::shared_ptr<ErrorLibrary> library = e2e::settledResult(ErrorLibrary::openOn(db, {}));
    auto rows = e2e::settledResult(library->queryExerciseSessions({"stand_in"}, 20));
    e2e::settledResult(library->close().then([] { return true; }));
    library.reset();
    QFuture<void> closing = AppDatabase::closeAllShared();
    db.reset();
    e2e::settle(closing, 60'000);
    return rows;
}

class LeavingAPracticeSession : public ::testing::TestWithParam<const char*> {};

TEST_P(LeavingAPracticeSession, EscapeAsksKeepPracticingStaysAndLeavingForHistoryAbandonsTheSession) {
    const QString theme = QString::fromLatin1(GetParam());
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-leave-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    QProcessEnvironment env = wholeapp::launchEnvironment(
        root.path(), display.display(), qEnvironmentVariable("TV_ENGINED_PROGRAM"), QString());
    ASSERT_TRUE(wholeapp::seedLocalModels(
        root.path(), tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json"))));
    wholeapp::seedPreferences(root.path(), {{"onboarding.complete", true}, {"settings.themeMode", theme}});
    const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
    env.insert("E2E_PREFIX", root.filePath("prefix"));
    env.insert("E2E_SHOTS", shots.isEmpty() ? root.filePath("shots") : shots);
    env.insert("E2E_RESULT", root.filePath("leave.json"));
    env.insert("E2E_THEME", theme);
    env.insert("E2E_SCENARIO", "leave");
    const wholeapp::Launch l =
        wholeapp::launchSelf(env, root.filePath("leave.json"), root.filePath("data"), 240'000);
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    EXPECT_TRUE(l.result.value("keptPracticing").toBool()) << "Keep practicing leaves the answers in place";
    EXPECT_EQ(l.result.value("interjection").toString(), "You're hearing it now.")
        << "the mascot's line after the third pass in a row";
    EXPECT_EQ(l.result.value("outcome").toString(), "abandoned");
    EXPECT_EQ(l.result.value("leaves").toInt(), 1) << "the page's leave callback ran once";
    EXPECT_EQ(l.result.value("pagesLeft").toInt(), 0);
    EXPECT_EQ(l.result.value("active").toString(), "history");
    EXPECT_EQ(l.result.value("shots").toArray().size(), 8) << wholeapp::why(l);

    const auto sessions = storedStandInSessions(root.filePath("data"));
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].status, ExerciseSessionStatus::abandoned);
    EXPECT_EQ(sessions[0].doneCount, 3);
    EXPECT_EQ(sessions[0].plannedCount, 5);
}

INSTANTIATE_TEST_SUITE_P(Themes, LeavingAPracticeSession, ::testing::Values("light", "dark"));

}  // namespace

int main(int argc, char** argv) {
    return wholeapp::wholeAppTestMain(
        argc, argv, tarvello::app::e2e::buildRoot(), [](QWidget*) { return std::shared_ptr<QObject>(); },
        {.appLibrary = tarvello::app::e2e::buildPath(QStringLiteral(TARVELLO_PRACTICE_APP_LIBRARY))});
}
