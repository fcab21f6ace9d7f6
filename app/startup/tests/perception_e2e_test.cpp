// The listening exercise in the running application under Xvfb, light and dark: an American
// English learner opens Drills, starts "Train your ear" from its tile, hears each question spoken
// by the real engined (eSpeak NG) on a private PulseAudio null sink, answers all ten, reads the
// session's debrief and is back on the catalogue. The test side reads the session and its attempts from the
// learner's SQLite file. Screenshots of a same-different item before and after the answer, an
// identify item (wide and narrow) and the debrief, go to screenshots/perception.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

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

// The length of a set, shared by both processes: the driver builds its steps from it, and the test
// expects as many verdicts, summary rows, planned items and stored attempts.
constexpr int kItems = 10;

// Searches every descendant with the name and returns the first one on screen, since a hidden
// widget may carry the same name ahead of the shown one. Null means nothing suitable is visible,
// which the step conditions also use to tell that a widget has gone.
QWidget* visibleNamed(QWidget* root, const QString& name) {
    if (!root) return nullptr;
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

// Sends a real left click to the widget's centre. A null widget is ignored, so callers can pass a
// lookup straight in; the step after it then finds out whether the click had its effect.
void click(QWidget* w) {
    if (w) QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Plays the learner inside the application. The constructor only fills steps_, each entry being a
// name, a condition to wait for, an action and a time limit; the actions count what they meet in
// the members below, and result() hands those counts to the test process.
class PerceptionDriver : public wholeapp::StepDriver {
  public:
    explicit PerceptionDriver(QWidget* window) : StepDriver(window, QStringLiteral("perception")) {
        window_->resize(1280, 860);
        steps_ = {
            {"home", [this] { return visibleNamed(window_, "nav-drills") != nullptr; },
             [this] { click(visibleNamed(window_, "nav-drills")); }, 90'000},
            // The catalogue takes a click on a kind once it knows the kind has content.
            {"tile",
             [this] { return wholeapp::enabledNamed(window_, "exercise-tile-sound.perception") != nullptr; },
             [this] {
                 shoot("catalogue-1280");
                 click(visibleNamed(window_, "exercise-tile-sound.perception"));
             },
             30'000},
        };
        // Item 0 takes four steps (item-0, item-narrow-0, answer-0, narrow), item 1 takes three,
        // and items 2 to 9 take two each. The lambdas run long after this loop has ended, so they
        // capture i by value.
        for (int i = 0; i < kItems; ++i) {
            const QString n = QString::number(i);
            steps_.append({"item-" + n,
                           [this] {
                               // The answer buttons are back once Next has moved on.
                               return visibleNamed(window_, "perception-choice-0") &&
                                      !visibleNamed(window_, "perception-next") &&
                                      visibleNamed(window_, "perception-practice-screen");
                           },
                           [this, i] {
                               ++items_;
                               // Accumulates over the set: one item with the comparison player is
                               // enough, and later items without it do not clear the flag.
                               sawComparison_ |=
                                   visibleNamed(window_, "perception-comparison-player") != nullptr;
                               // The first two items are left unanswered here. Their item-narrow
                               // step takes the second screenshot and then clicks the choice, so
                               // each item is still answered once.
                               if (i < 2) {
                                   // Wide, then narrow before the answer.
                                   shoot(i == 0 ? "same-different-1280" : "identify-1280");
                                   window_->resize(720, 860);
                                   return;
                               }
                               click(visibleNamed(window_, "perception-choice-0"));
                           },
                           60'000});
            // Waits for the resize to have taken effect before shooting. Any width up to 740
            // counts, which leaves some slack around the 720 asked for.
            if (i < 2)
                steps_.append({"item-narrow-" + n, [this] { return window_->width() <= 740; },
                               [this, i] {
                                   shoot(i == 0 ? "same-different-720" : "identify-720");
                                   window_->resize(1280, 860);
                                   click(visibleNamed(window_, "perception-choice-0"));
                               },
                               20'000});
            steps_.append({"answer-" + n,
                           [this] { return visibleNamed(window_, "perception-next") != nullptr; },
                           [this, i] {
                               // Only the number of entries is reported, so an answer whose
                               // verdict is not visible by the time Next appears leaves the total
                               // below ten.
                               if (auto* v = visibleNamed(window_, "perception-verdict"))
                                   verdicts_.append(v->objectName());
                               // Item 0 keeps its answered state on screen for the narrow
                               // screenshot, so Next is clicked by the "narrow" step and not here.
                               if (i == 0) {
                                   shoot("same-different-answered-1280");
                                   window_->resize(720, 860);
                                   return;
                               }
                               click(visibleNamed(window_, "perception-next"));
                           },
                           20'000});
            if (i == 0)
                steps_.append({"narrow", [this] { return window_->width() <= 740; },
                               [this] {
                                   shoot("same-different-answered-720");
                                   window_->resize(1280, 860);
                                   click(visibleNamed(window_, "perception-next"));
                               },
                               20'000});
        }
        // Finish hands the set to the session, whose debrief comes over the summary.
        steps_.append(
            {"debrief",
             [this] {
                 return visibleNamed(window_, "debrief-primary") && wholeapp::debriefPageStill(window_);
             },
             [this] {
                 shoot("debrief-1280");
                 // Looks the rows up with findChild, not visibleNamed, because the debrief covers
                 // the summary and its rows need not be visible. They are counted before the
                 // debrief is advanced, while the practice screen is still there.
                 for (int i = 0; i < kItems; ++i)
                     rows_ += window_->findChild<QWidget*>(QStringLiteral("perception-summary-row-%1").arg(i))
                                  ? 1
                                  : 0;
                 advanceDebrief();
             },
             30'000});
        // The debrief's page count is not fixed, so there are steps for up to five more pages.
        // With three pages, debrief-2 and debrief-3 each click onwards; steps 4 to 6 are then
        // satisfied by the practice screen being gone, and their click finds no button and does
        // nothing.
        for (int page = 2; page <= 6; ++page)
            steps_.append({"debrief-" + QString::number(page),
                           [this] {
                               return (visibleNamed(window_, "debrief-primary") &&
                                       wholeapp::debriefPageStill(window_)) ||
                                      !visibleNamed(window_, "perception-practice-screen");
                           },
                           [this] { advanceDebrief(); }, 30'000});
        // Requires both the exercise to be gone and its tile to be visible again, so the run ends
        // only once the learner is back on the catalogue.
        steps_.append({"left",
                       [this] {
                           return !visibleNamed(window_, "perception-practice-screen") &&
                                  visibleNamed(window_, "exercise-tile-sound.perception");
                       },
                       [this] { finish({}); }, 30'000});
    }

  private:
    // The questions are drawn afresh each day and every answer here is the first choice, so
    // the close page may offer "Try again" (after a rough set, opening a new session) with
    // Done beside it, or Done itself: the learner leaves with Done either way.
    void advanceDebrief() {
        // The buttons are told apart by accessible name because the object names stay the same
        // from page to page. Clicking "Try again" would open a second session, and the test
        // expects exactly one in the database.
        QWidget* primary = visibleNamed(window_, "debrief-primary");
        QWidget* secondary = visibleNamed(window_, "debrief-secondary");
        if (primary && primary->accessibleName() == u"Try again" && secondary &&
            secondary->accessibleName() == u"Done") {
            ++leftBesideTryAgain_;
            return click(secondary);
        }
        click(primary);
    }

    QJsonObject result() const override {
        return {{"leftBesideTryAgain", leftBesideTryAgain_},
                {"summaryRows", rows_},
                {"sawComparison", sawComparison_},
                {"verdicts", verdicts_.size()},
                {"items", items_}};
    }
    int rows_ = 0;
    int items_ = 0;
    int leftBesideTryAgain_ = 0;
    bool sawComparison_ = false;
    QStringList verdicts_;
};

// Both lists stay empty when the database cannot be opened, which the test then reports as a
// session count of 0 instead of 1.
struct Stored {
    std::vector<ExerciseSessionRow> sessions;
    std::vector<ExerciseAttemptRow> attempts;
};

// Reads the learner's database after the application has exited. Everything opened here is closed
// again before returning: the library first, since it works on the database, then the shared
// databases.
Stored storedPerception(const QString& dataHome) {
    Stored out;
    const QString file = QDir(dataHome).filePath(QStringLiteral("tarvello/") + AppDatabase::fileName());
    std::shared_ptr<AppDatabase> db = e2e::settledResult(AppDatabase::openAt(file));
    if (!db) return out;
    std::shared_ptr<ErrorLibrary> library = e2e::settledResult(ErrorLibrary::openOn(db, {}));
    out.sessions = e2e::settledResult(library->queryExerciseSessions({"perception_practice"}, 20));
    // Attempts are read for the first session only; the guard keeps an empty result from being
    // indexed.
    if (!out.sessions.empty())
        out.attempts = e2e::settledResult(library->queryExerciseAttempts(out.sessions[0].id));
    // close() yields no value, so the continuation turns it into a bool that settledResult can
    // return.
    e2e::settledResult(library->close().then([] { return true; }));
    library.reset();
    QFuture<void> closing = AppDatabase::closeAllShared();
    // Drops this function's own reference before waiting on the close, so that it is not still
    // holding the database meanwhile.
    db.reset();
    e2e::settle(closing, 60'000);
    return out;
}

class TrainYourEar : public ::testing::TestWithParam<const char*> {};

TEST_P(TrainYourEar, TheTileStartsTheListeningExerciseAndEveryAnswerIsStored) {
    const QString theme = QString::fromLatin1(GetParam());
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-perception-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    QProcessEnvironment env = wholeapp::launchEnvironment(
        root.path(), display.display(), qEnvironmentVariable("TV_ENGINED_PROGRAM"), QString());
    // Models and preferences have to be in place before the launch. Onboarding is marked complete
    // so that the first step can go straight to the navigation.
    ASSERT_TRUE(wholeapp::seedLocalModels(
        root.path(), tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json"))));
    wholeapp::seedPreferences(root.path(), {{"onboarding.complete", true},
                                            {"settings.themeMode", theme},
                                            {"settings.l1Language", QStringLiteral("de")},
                                            {"settings.l2Language", QStringLiteral("en-US")}});
    const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
    env.insert("PULSE_SERVER", qEnvironmentVariable("PULSE_SERVER"));
    env.insert("PULSE_CLIENTCONFIG", qEnvironmentVariable("PULSE_CLIENTCONFIG"));
    // Without a directory from the environment, the screenshots land in the temporary root and are
    // deleted with it when the test ends.
    env.insert("E2E_SHOTS", shots.isEmpty() ? root.filePath("shots") : shots);
    // The same path is given to launchSelf below; the two must agree for the driver's result to be
    // found.
    env.insert("E2E_RESULT", root.filePath("perception.json"));
    env.insert("E2E_THEME", theme);
    const wholeapp::Launch l =
        wholeapp::launchSelf(env, root.filePath("perception.json"), root.filePath("data"), 400'000);
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    EXPECT_EQ(l.result.value("verdicts").toInt(), kItems);
    EXPECT_EQ(l.result.value("summaryRows").toInt(), kItems) << "one summary row per answered item";
    EXPECT_EQ(l.result.value("items").toInt(), kItems);
    EXPECT_LE(l.result.value("leftBesideTryAgain").toInt(), 1) << "one close page";
    // One of the catalogue, four of item 0 (two widths, before and after the answer), two of item
    // 1 and one of the debrief.
    EXPECT_EQ(l.result.value("shots").toArray().size(), 8) << wholeapp::why(l);

    const Stored stored = storedPerception(root.filePath("data"));
    ASSERT_EQ(stored.sessions.size(), 1u);
    EXPECT_EQ(stored.sessions[0].status, ExerciseSessionStatus::completed);
    EXPECT_EQ(stored.sessions[0].plannedCount, kItems);
    ASSERT_EQ(stored.attempts.size(), std::size_t(kItems));
    for (const ExerciseAttemptRow& attempt : stored.attempts) {
        ASSERT_TRUE(attempt.payload.has_value());
        EXPECT_EQ(attempt.payload->at("evidence"), "perception");
        EXPECT_TRUE(attempt.payload->at("task") == "identify" ||
                    attempt.payload->at("task") == "sameDifferent");
        // Each item is marked all or nothing. Which of the two it gets depends on the day's
        // questions, so both are accepted.
        EXPECT_TRUE(attempt.score == 0 || attempt.score == 100);
    }
}

// Each theme runs the whole route with its own display and data directory, so neither sees the
// other's session.
INSTANTIATE_TEST_SUITE_P(Themes, TrainYourEar, ::testing::Values("light", "dark"));

}  // namespace

int main(int argc, char** argv) {
    // The driver needs the application's window, so main passes a factory that builds it once that
    // window exists.
    return wholeapp::wholeAppTestMain(argc, argv, tarvello::app::e2e::buildRoot(), [](QWidget* window) {
        return std::make_shared<PerceptionDriver>(window);
    });
}
