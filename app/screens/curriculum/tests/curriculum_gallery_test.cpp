// The curriculum views as a learner sees them, light and dark, wide and narrow, into
// <gallery>/curriculum/<name>-<theme>-<width>.png: the path fresh and part done, a bubble open
// on the current and on a locked step, the unavailable state, the training and challenges
// segments, the level dialog and the continue card side by side and stacked.
#include <QDialog>
#include <QDir>
#include <QScrollArea>
#include <QVBoxLayout>

#include "curriculum_fixture.hpp"
#include "data/language_registry.hpp"
#include "screens/curriculum/curriculum_continue_card.hpp"
#include "screens/curriculum/curriculum_screen.hpp"
#include "screens/curriculum/practice_level_switch.hpp"
#include "services/curriculum/curriculum_progress.hpp"
#include "services/curriculum/curriculum_scenarios.hpp"
#include "testsupport/wait/rest_wait.hpp"

namespace tarvello::app {
namespace {

using namespace curriculumtest;

// Renders the curriculum views of a guest learner to PNG files, once for each pair of theme and
// width. SetUp prepares the folder and the account, a test may store progress with complete(), and
// showScreen() then builds a screen on that account for shoot() to save. No image is compared with
// a reference, so apart from a few lookups a test fails only when a picture can't be written. The
// screen works on the account's settings and database, so the window has to go before the learner
// does.
class CurriculumGallery : public ::testing::TestWithParam<std::tuple<bool, int>> {
  protected:
    // Runs once before the first case, and waits for both loads so that no test starts while they
    // are under way.
    static void SetUpTestSuite() {
        LanguageRegistry::ensureLoaded().waitForFinished();
        await(CurriculumScenarioRepository::ensureLoaded(curriculumAssetLoader()));
    }
    void SetUp() override {
        dir = qEnvironmentVariable("TARVELLO_GALLERY_DIR");
        // Skipping here leaves learner and window null. The test body is not run but TearDown
        // still is, and resetting null pointers there does nothing.
        if (dir.isEmpty()) GTEST_SKIP() << "no gallery folder";
        dir += QStringLiteral("/curriculum");
        QDir().mkpath(dir);
        learner = std::make_unique<LearnerAccount>();
        await(learner->store->setLanguagePair(QStringLiteral("de"), QStringLiteral("en-US")));
    }
    // The screen holds a plain pointer to the learner's settings store and a callback into the
    // learner. settle() carries out deferred deletions before the account closes its database.
    void TearDown() override {
        window.reset();
        settle();
        learner.reset();
    }
    bool dark() const { return std::get<0>(GetParam()); }
    int width() const { return std::get<1>(GetParam()); }
    // For "path-fresh", dark and 390 this gives <dir>/path-fresh-dark-390.png, so the four
    // parameter sets can share one folder.
    QString file(const QString& name) const {
        return QStringLiteral("%1/%2-%3-%4.png").arg(dir, name, dark() ? "dark" : "light").arg(width());
    }
    // Stores the first `n` distinct step ids in path order as completed, or all of them if the
    // path has fewer. It writes to the database only and leaves a window already shown alone, so
    // call it before showScreen().
    void complete(int n) {
        QSet<QString> ids;
        const auto path = resolvedCurriculumFor("en-US", {}, "B1");
        for (const auto& u : path->units)
            for (const auto& s : u.steps)
                if (ids.size() < n) ids.insert(s.id);
        auto library = await(learner->open());
        await(CurriculumProgressStore(*library).mergeSnapshot(
            {"en", CurriculumProgressStore::scenarioSegment("en-US", std::nullopt), "B1", ids}));
        await(library->close());
    }
    // Builds a new window and screen and returns the screen once it is ready to be photographed.
    // The window owns the screen, so the pointer is valid only until the window is replaced or
    // reset.
    CurriculumScreen* showScreen(int height = 1000) {
        window = std::make_unique<Window>(QSize(width(), height), dark());
        CurriculumScreen::Env env;
        env.settings = learner->store.get();
        env.openLibrary = [this] { return learner->open(); };
        // Previews come back as finished futures with fixed content, which keeps the pictures the
        // same from run to run.
        env.previews = [](const ExerciseSpec& spec, const QString&) {
            return QtFuture::makeReadyFuture(
                spec.kindId == "sound.drill"
                    ? ExercisePreview{}
                    : ExercisePreview{ExercisePreviewShape::items, {"think", "three", "bath"}, 5});
        };
        auto* screen = window->hold(new CurriculumScreen(std::move(env)));
        // The wait lasts at most 10 seconds and its result is not used, so a screen for which this
        // never holds is still returned.
        settleUntil([&] { return screen->hasCompletedFor(screen->track().key()); });
        // Jumps past the end of the pop-in, which takes 3,820 ms for 60 steps, so no node is
        // caught half grown. There may be no path view, hence the check.
        if (screen->pathView()) screen->pathView()->popIn()->setCurrentTime(10'000);
        settle();
        return screen;
    }
    // Waits for rest before grabbing. A failed save is reported without ending the test, so the
    // later pictures are still taken.
    void shoot(const QString& name) {
        test_wait::waitForRest();
        EXPECT_TRUE(window->grab().save(file(name)));
    }

    QString dir;
    // Declared before the window because members are destroyed in reverse order, which keeps the
    // learner alive longer than the screen using it.
    std::unique_ptr<LearnerAccount> learner;
    std::unique_ptr<Window> window;
};

TEST_P(CurriculumGallery, Path) {
    showScreen();
    shoot("path-fresh");
    // The fresh screen is gone before the progress is written, and the next one loads it from the
    // database.
    window.reset();
    complete(5);
    CurriculumScreen* screen = showScreen();
    shoot("path-part-done");
    // This is a copy, so the step pointer taken from it below stays valid whatever the screen does
    // with its own path.
    const auto path = *screen->shownPath();
    const CurriculumStep current = *path.currentStep()->step;
    screen->pathView()->toggleStep(current);
    test_wait::waitForRest();
    shoot("path-bubble-current");
    const CurriculumStep* locked = nullptr;
    for (const auto& u : path.units)
        for (const auto& s : u.steps)
            if (!locked && s.state == CurriculumStepState::locked) locked = &s;
    ASSERT_TRUE(locked);
    screen->pathView()->toggleStep(*locked);
    test_wait::waitForRest();
    shoot("path-bubble-locked");
    screen->selectSegment(CurriculumSegment::training);
    shoot("training");
    screen->selectSegment(CurriculumSegment::challenges);
    shoot("challenges");
}

TEST_P(CurriculumGallery, Unavailable) {
    // Set before the screen is built, so that it starts out on this language.
    learner->store->l2Language.set(QStringLiteral("xx-XX"));
    showScreen(700);
    shoot("unavailable");
}

TEST_P(CurriculumGallery, LevelDialog) {
    window = std::make_unique<Window>(QSize(width(), 760), dark());
    window->hold(new QWidget);
    (void)showPracticeLevelSwitchDialog(window.get(), "English (US)", "B1", "A2", {{3, 20}, {0, 18}});
    settle();
    QWidget* dialog = named(window.get(), "practice-level-switch-dialog");
    // The dialog may not be a visible descendant of the window, so the top-level widgets are
    // searched by the same name.
    if (!dialog)
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "practice-level-switch-dialog") dialog = w;
    ASSERT_TRUE(dialog);
    // Gives the picture the width of the parameter set instead of the dialog's own size.
    dialog->resize(window->size());
    test_wait::waitForRest();
    EXPECT_TRUE(dialog->grab().save(file("level-dialog")));
    dialog->close();
}

TEST_P(CurriculumGallery, ContinueCard) {
    complete(3);
    // The card is handed a finished path and no library, so the completed ids are passed straight
    // to the resolver.
    auto path = resolvedCurriculumFor(
        "en-US",
        [] {
            QSet<QString> ids;
            const auto p = resolvedCurriculumFor("en-US", {}, "B1");
            for (const auto& u : p->units)
                for (const auto& s : u.steps)
                    if (ids.size() < 3) ids.insert(s.id);
            return ids;
        }(),
        "B1");
    ASSERT_TRUE(path);
    window = std::make_unique<Window>(QSize(width(), 560), dark());
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(24, 24, 24, 24);
    column->addWidget(
        new CurriculumContinueCard({.path = *path,
                                    .interactive = true,
                                    .onOpenStep = [](const CurriculumUnit&, const CurriculumStep&) {},
                                    .previews =
                                        [](const ExerciseSpec&, const QString&) {
                                            return QtFuture::makeReadyFuture(ExercisePreview{
                                                ExercisePreviewShape::sounds, {"/θ/", "/ð/", "/s/"}, 4});
                                        }}));
    // The stretch takes the spare height, so the card is not pulled to fill the window.
    column->addStretch(1);
    window->hold(box);
    // The 1000 limit only picks the file name: 1200 is saved as wide and 390 as stacked.
    shoot(width() >= 1000 ? "continue-card-wide" : "continue-card-stacked");
}

INSTANTIATE_TEST_SUITE_P(Themes, CurriculumGallery,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(1200, 390)),
                         [](const auto& info) {
                             // Test names must be unique and made of letters, digits and
                             // underscores, for example dark_1200.
                             return QStringLiteral("%1_%2")
                                 .arg(std::get<0>(info.param) ? "dark" : "light")
                                 .arg(std::get<1>(info.param))
                                 .toStdString();
                         });

}  // namespace
}  // namespace tarvello::app
