// The learner's path in the running application under Xvfb, light and dark, over a real learner
// database: the home's continue card, the curriculum destination for English opened from the
// sidebar, the current step opened and started from its bubble, its lesson run through the
// practice session runner (a stand-in exercise screen, see curriculum_e2e_app.cpp), and the
// path back with the step done, wide and narrow, then the home card on the next step. The test
// side reads what the App stored.
#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "data/language_registry.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "services/curriculum/curriculum_path.hpp"
#include "services/curriculum/curriculum_progress.hpp"
#include "services/curriculum/curriculum_scenarios.hpp"
#include "services/prefs/preference_store.hpp"
#include "services/settings/settings_store.hpp"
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

struct StoredPath {
    QSet<QString> completed;
    size_t sessions = 0;
};

StoredPath readStoredPath(const QString& dataHome, const QString& language = QStringLiteral("en-US")) {
    StoredPath out;
    const QString file = QDir(dataHome).filePath(QStringLiteral("tarvello/") + AppDatabase::fileName());
    std::shared_ptr<AppDatabase> db = e2e::settledResult(AppDatabase::openAt(file));
    if (!db) return out;
    std::shared_ptr<ErrorLibrary> library = e2e::settledResult(ErrorLibrary::openOn(db, {}));
    (void)e2e::settledResult(CurriculumScenarioRepository::ensureLoaded(curriculumAssetLoader()));
    out.completed = e2e::settledResult(
        CurriculumProgressStore(*library).completedStepIds(language, QStringLiteral("B1")));
    out.sessions = e2e::settledResult(library->queryExerciseSessions(
                                          {"read_warmup", "drill", "phrase_practice", "sound_starter",
                                           "perception_practice", "syllable_grid", "read_passage"},
                                          20))
                       .size();
    e2e::settledResult(library->close().then([] { return true; }));
    library.reset();
    QFuture<void> closing = AppDatabase::closeAllShared();
    db.reset();
    e2e::settle(closing, 60'000);
    return out;
}

class CurriculumInTheApp : public ::testing::TestWithParam<const char*> {};

TEST_P(CurriculumInTheApp, TheCurrentStepStartsFromItsBubbleAndThePathComesBackWithItDone) {
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-curriculum-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    QProcessEnvironment env = wholeapp::launchEnvironment(
        root.path(), display.display(), qEnvironmentVariable("TV_ENGINED_PROGRAM"), QString());
    ASSERT_TRUE(wholeapp::seedLocalModels(
        root.path(), tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json"))));
    const QString theme = QString::fromLatin1(GetParam());
    wholeapp::seedPreferences(root.path(), {{"onboarding.complete", true},
                                            {"settings.themeMode", theme},
                                            {"settings.l1Language", QStringLiteral("de")},
                                            {"settings.l2Language", QStringLiteral("en-US")}});
    const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
    env.insert("E2E_PREFIX", root.filePath("prefix"));
    env.insert("E2E_SHOTS", shots.isEmpty() ? root.filePath("shots") : shots);
    env.insert("E2E_RESULT", root.filePath("curriculum.json"));
    env.insert("E2E_THEME", theme);
    wholeapp::Launch l =
        wholeapp::launchSelf(env, root.filePath("curriculum.json"), root.filePath("data"), 240'000);
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    const QString stepId = l.result.value("stepId").toString();
    ASSERT_FALSE(stepId.isEmpty());
    EXPECT_TRUE(l.result.value("chipBefore").toString().startsWith("0 of ")) << wholeapp::why(l);
    EXPECT_TRUE(l.result.value("chipAfter").toString().startsWith("1 of ")) << wholeapp::why(l);
    EXPECT_TRUE(l.result.value("homeLine").toString().startsWith("Step 2 of ")) << wholeapp::why(l);
    EXPECT_TRUE(l.result.value("screenKept").toBool()) << wholeapp::why(l);
    EXPECT_TRUE(l.result.value("levelChipOpened").toBool()) << wholeapp::why(l);
    EXPECT_EQ(l.result.value("revisionBumps").toInteger(), 1)
        << "the completed step moves the library revision once";
    const StoredPath stored = readStoredPath(root.filePath("data"));
    EXPECT_EQ(stored.completed, QSet<QString>{stepId}) << "the lesson was recorded as the step's completion";
    EXPECT_EQ(stored.sessions, 1u) << "one practice session for the lesson";
}

INSTANTIATE_TEST_SUITE_P(Themes, CurriculumInTheApp, ::testing::Values("light", "dark"));

// A learner of `language` past onboarding, in the light theme and an English interface, at
// `level` when one is given.
void setNewLearnerOf(const QString& root, const QString& language, const QString& level = {}) {
    PreferenceStore prefs(QDir(root).filePath("data/tarvello/preferences.json"));
    if (!level.isEmpty()) {
        (void)e2e::settledResult(LanguageRegistry::ensureLoaded().then([] { return true; }));
        prefs.setString(SettingsStore::targetProficiencyLevelKeyFor(language), level).waitForFinished();
        prefs.setString(QStringLiteral("settings.targetProficiencyLevel"), level).waitForFinished();
    }
    prefs.setBool(QStringLiteral("onboarding.complete"), true).waitForFinished();
    prefs.setString(QStringLiteral("settings.themeMode"), QStringLiteral("light")).waitForFinished();
    prefs.setString(QStringLiteral("settings.uiLanguage"), QStringLiteral("en")).waitForFinished();
    // A first language other than the one learnt: the settings refuse learning one's own.
    const QString first =
        language.startsWith(QLatin1String("de")) ? QStringLiteral("en") : QStringLiteral("de");
    prefs.setString(QStringLiteral("settings.l1Language"), first).waitForFinished();
    prefs.setString(QStringLiteral("settings.l2Language"), language).waitForFinished();
}

// A new learner of the language walks the first twenty steps of their path with the App's own
// exercises: every step opens its exercise page, or says why it cannot start (a reason that
// holds: no recorded words yet, no practice of its sounds) and hands over to the path's next
// open step, the next unit's when it ends its own. None only says there is nothing to practise,
// or that the language has no content.
class PathWalkInTheApp : public ::testing::TestWithParam<const char*> {};

TEST_P(PathWalkInTheApp, EachOfTheFirstTwentyStepsOpensItsExerciseOrHandsOverWithItsReason) {
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-path-walk-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    QProcessEnvironment env = wholeapp::launchEnvironment(
        root.path(), display.display(), qEnvironmentVariable("TV_ENGINED_PROGRAM"), QString());
    ASSERT_TRUE(wholeapp::seedLocalModels(
        root.path(), tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json"))));
    // "<language>" or "<language>@<level>".
    const QStringList learner = QString::fromLatin1(GetParam()).split(QLatin1Char('@'));
    const QString language = learner.first();
    setNewLearnerOf(root.path(), language, learner.value(1));
    const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
    env.insert("E2E_PREFIX", root.filePath("prefix"));
    env.insert("E2E_SHOTS", (shots.isEmpty() ? root.filePath("shots") : shots) + QLatin1Char('/') +
                                learner.join(QLatin1Char('-')));
    QDir().mkpath(env.value("E2E_SHOTS"));
    env.insert("E2E_RESULT", root.filePath("walk.json"));
    env.insert("E2E_THEME", QStringLiteral("light"));
    env.insert("E2E_DRIVER", QStringLiteral("walk"));
    wholeapp::Launch l =
        wholeapp::launchSelf(env, root.filePath("walk.json"), root.filePath("data"), 300'000);
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    const QJsonArray opened = l.result.value("opened").toArray();
    EXPECT_EQ(l.result.value("pathLanguage").toString(), language) << "the walk is of the language set";
    ASSERT_EQ(opened.size(), std::min<qint64>(20, l.result.value("pathSteps").toInteger()))
        << wholeapp::why(l);
    ASSERT_GE(opened.size(), 10) << wholeapp::why(l);
    SCOPED_TRACE(QJsonDocument(opened).toJson(QJsonDocument::Compact).toStdString());
    const QStringList trueReasons{QStringLiteral("No recorded words yet"),
                                  QStringLiteral("Nothing here practises")};
    for (const QJsonValue& v : opened) {
        const QJsonObject o = v.toObject();
        const std::string what =
            o.value("step").toString().toStdString() + " (" + o.value("kind").toString().toStdString() + ")";
        const QString notice = o.value("notice").toString();
        if (!o.value("page").toString().isEmpty() && notice.isEmpty()) continue;
        EXPECT_TRUE(std::any_of(trueReasons.begin(), trueReasons.end(),
                                [&](const QString& reason) { return notice.contains(reason); }))
            << what << " opened nothing and said \"" << notice.toStdString() << "\"";
        // The last step of a unit hands over to the next unit's first open step.
        EXPECT_TRUE(!o.value("handedTo").toString().isEmpty() || o.value("lastOfPath").toBool())
            << what << " did not hand over to the next step"
            << (o.value("lastOfUnit").toBool() ? " (the last of its unit)" : "");
    }
}

INSTANTIATE_TEST_SUITE_P(Learners, PathWalkInTheApp,
                         ::testing::Values("en-US", "fr-FR", "de-DE", "es-ES", "ru-RU", "ja-JP", "pt-BR@A1"));

// A learner of Spanish who did every step of the path up to the end of the first unit that holds
// "Practice your words" but that step, which cannot run before a take has recorded words: it is
// all that is open of its unit.
struct SeededPath {
    QString wordsStep;      // left open
    QString nextUnitFirst;  // the first step of the unit after it
    qsizetype completed = 0;
};

SeededPath seedUpToTheWordStep(const QString& dataHome, const QString& language) {
    SeededPath out;
    (void)e2e::settledResult(LanguageRegistry::ensureLoaded().then([] { return true; }));
    // The progress key names the language's default scenario.
    (void)e2e::settledResult(CurriculumScenarioRepository::ensureLoaded(curriculumAssetLoader()));
    const std::optional<CurriculumPath> path = previewCurriculumFor(language);
    if (!path) return out;
    QStringList done;
    for (qsizetype u = 0; u + 1 < path->units.size() && out.wordsStep.isEmpty(); ++u) {
        for (const CurriculumStep& step : path->units[u].steps) {
            if (step.kindId == QStringLiteral("word.repair")) {
                out.wordsStep = step.id;
            } else {
                done << step.id;
            }
        }
        out.nextUnitFirst = path->units[u + 1].steps.value(0).id;
    }
    const QString file = QDir(dataHome).filePath(QStringLiteral("tarvello/") + AppDatabase::fileName());
    QDir().mkpath(QFileInfo(file).path());
    std::shared_ptr<AppDatabase> db = e2e::settledResult(AppDatabase::openAt(file));
    std::shared_ptr<ErrorLibrary> library = e2e::settledResult(ErrorLibrary::openOn(db, {}));
    for (const QString& id : done)
        out.completed +=
            e2e::settledResult(CurriculumProgressStore(*library).markStepCompleted(language, id));
    e2e::settledResult(library->close().then([] { return true; }));
    library.reset();
    QFuture<void> closing = AppDatabase::closeAllShared();
    db.reset();
    e2e::settle(closing, 60'000);
    return out;
}

// Started from its bubble, the step says why it cannot run and hands on to the next unit's first
// step, whose page opens: the path does not stop at the end of a unit.
TEST(PathHandOnInTheApp, AStepThatCannotRunAtTheEndOfWhatIsOpenOfItsUnitHandsOnToTheNextUnit) {
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-hand-on-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    QProcessEnvironment env = wholeapp::launchEnvironment(
        root.path(), display.display(), qEnvironmentVariable("TV_ENGINED_PROGRAM"), QString());
    ASSERT_TRUE(wholeapp::seedLocalModels(
        root.path(), tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json"))));
    setNewLearnerOf(root.path(), QStringLiteral("es-ES"));
    const SeededPath seeded = seedUpToTheWordStep(root.filePath("data"), QStringLiteral("es-ES"));
    ASSERT_FALSE(seeded.wordsStep.isEmpty()) << "a unit of the Spanish path has a word step";
    ASSERT_GT(seeded.completed, 0);
    const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
    env.insert("E2E_PREFIX", root.filePath("prefix"));
    env.insert("E2E_SHOTS", shots.isEmpty() ? root.filePath("shots") : shots);
    env.insert("E2E_RESULT", root.filePath("hand-on.json"));
    env.insert("E2E_THEME", QStringLiteral("light"));
    env.insert("E2E_DRIVER", QStringLiteral("hand-on"));
    wholeapp::Launch l =
        wholeapp::launchSelf(env, root.filePath("hand-on.json"), root.filePath("data"), 240'000);
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    EXPECT_EQ(l.result.value("step").toString(), seeded.wordsStep) << "the word step is the current one";
    EXPECT_TRUE(l.result.value("notice").toString().contains(QStringLiteral("No recorded words yet")))
        << l.result.value("notice").toString().toStdString();
    EXPECT_EQ(l.result.value("next").toString(), seeded.nextUnitFirst) << wholeapp::why(l);
    EXPECT_FALSE(l.result.value("handedTo").toString().isEmpty())
        << "the next unit's step opened no page: " << wholeapp::why(l);
    // The step that cannot run is passed over, so the path does not offer it again; the one handed
    // on to was left unfinished.
    const StoredPath stored = readStoredPath(root.filePath("data"), QStringLiteral("es-ES"));
    EXPECT_EQ(stored.completed.size(), static_cast<size_t>(seeded.completed + 1));
    EXPECT_TRUE(stored.completed.contains(seeded.wordsStep));
    EXPECT_FALSE(stored.completed.contains(seeded.nextUnitFirst));
    // Home's "Up next" has moved on to the next unit's first step, the one after the word step's
    // unit, every step before it done.
    EXPECT_TRUE(l.result.value("homeLine")
                    .toString()
                    .startsWith(QStringLiteral("Step %1 of ").arg(seeded.completed + 2)))
        << l.result.value("homeLine").toString().toStdString() << " after " << seeded.completed << " done";
}

}  // namespace

int main(int argc, char** argv) {
    return wholeapp::wholeAppTestMain(
        argc, argv, tarvello::app::e2e::buildRoot(), [](QWidget*) { return std::shared_ptr<QObject>(); },
        {.appLibrary = tarvello::app::e2e::buildPath(QStringLiteral(TARVELLO_CURRICULUM_APP_LIBRARY))});
}
