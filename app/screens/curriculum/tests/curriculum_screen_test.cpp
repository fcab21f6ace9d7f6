// The curriculum screen over a real learner database with the shipped scenario catalogue and
// training manifest: the preview at once and the resolved path after, progress kept per level,
// the unavailable state, starting a step (completed or not), the segments and the level chip;
// the level-switch question; and the home's continue card following the library.
#include <QDialog>

#include "curriculum_fixture.hpp"
#include "data/language_registry.hpp"
#include "l10n/scope_faults.hpp"
#include "screens/curriculum/curriculum_bits.hpp"
#include "screens/curriculum/curriculum_home_slot.hpp"
#include "screens/curriculum/curriculum_screen.hpp"
#include "screens/curriculum/practice_level_switch.hpp"
#include "services/curriculum/curriculum_plan.hpp"
#include "services/curriculum/curriculum_progress.hpp"
#include "services/curriculum/curriculum_scenarios.hpp"
#include "testsupport/wait/rest_wait.hpp"
#include "widgets/exercises/exercise_catalog_section.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {
namespace {

using namespace curriculumtest;

// Each test gets a fresh learner with its own database. The screen's ways out (storage, events,
// launcher, navigation) are functions that write to the counters and lists below, so tests can
// check what the screen asked for.
class CurriculumScreenTest : public ::testing::Test {
  protected:
    // Runs once for the whole suite. Both catalogues must be in before any test, because stepIds()
    // and the expected totals resolve paths directly, without waiting for a load.
    static void SetUpTestSuite() {
        LanguageRegistry::ensureLoaded().waitForFinished();
        await(CurriculumScenarioRepository::ensureLoaded(curriculumAssetLoader()));
    }
    void SetUp() override {
        learner = std::make_unique<LearnerAccount>();
        await(learner->store->setLanguagePair(QStringLiteral("de"), QStringLiteral("en-US")));
        // The pair is native language first, learned language second; this checks that en-US ended
        // up as the learned one. A fatal failure in SetUp skips the test's body.
        ASSERT_EQ(learner->store->l2Language.value(), "en-US");
        await(learner->store->setTargetProficiencyLevel(QStringLiteral("B1")));
    }
    void TearDown() override {
        // The window goes first, since its widgets hold a plain pointer to the learner's settings.
        // The settle() then lets work still queued run while the database exists, and only after
        // that is the learner dropped.
        window.reset();
        settle();
        learner.reset();
    }

    // Marks steps of the language's path at a level completed, as a sync would.
    void complete(const QString& language, const QString& level, const QSet<QString>& ids) {
        // Opens a library of its own, apart from any the screen opens, and closes it at the end
        // with the write awaited. A load started after this call therefore finds the ids.
        auto library = await(learner->open());
        await(CurriculumProgressStore(*library).mergeSnapshot(
            {CurriculumProgressStore::languageSegment(language),
             CurriculumProgressStore::scenarioSegment(language, std::nullopt), level, ids}));
        await(library->close());
    }
    // The first n step ids in path order, across units. The list is shorter when the path has
    // fewer steps and empty when the language has none, so tests that index into it rely on a path
    // of at least n.
    QList<QString> stepIds(const QString& language, const QString& level, int n) {
        QList<QString> ids;
        const auto path = resolvedCurriculumFor(language, {}, level);
        if (!path) return ids;
        for (const auto& u : path->units)
            for (const auto& s : u.steps)
                if (ids.size() < n) ids.append(s.id);
        return ids;
    }

    CurriculumScreen* show(QSize size = {1100, 900}) {
        window = std::make_unique<Window>(size);
        CurriculumScreen::Env env;
        env.settings = learner->store.get();
        // failOpen is read at each call, so a test can cut off storage after the screen is up. The
        // failure comes as a future holding an exception, not as a throw from the call itself.
        env.openLibrary = [this] {
            ++opens;
            return failOpen ? QtFuture::makeExceptionalFuture<std::shared_ptr<ErrorLibrary>>(
                                  std::make_exception_ptr(std::runtime_error("no database")))
                            : learner->open();
        };
        env.recordEvent = [this](const QString& kind, const nlohmann::ordered_json& payload) {
            // The payload is kept as its JSON text, which lets events be stored and compared as
            // plain strings.
            events.append({kind, QString::fromStdString(payload.dump())});
            return QtFuture::makeReadyFuture();
        };
        env.launchStep = [this](const CurriculumPath& path, const CurriculumStep& step) {
            // The unit of the path handed over that holds the step.
            QString unitId;
            for (const CurriculumUnit& unit : path.units)
                for (const CurriculumStep& s : unit.steps)
                    if (s.id == step.id) unitId = unit.id;
            // Recorded as "unit/step". If the path handed over did not hold the step, the unit
            // part would stay empty and the comparison in the completed-step test would fail.
            launched.append(unitId + '/' + step.id);
            // The completion is stored before the future answers true, so the reload that follows
            // a finished step already finds it. The level is fixed at B1, so a test that answers
            // true has to be on B1.
            if (launcherAnswer) complete(learner->store->l2Language.value(), QStringLiteral("B1"), {step.id});
            return QtFuture::makeReadyFuture(launcherAnswer);
        };
        env.selectNav = [this](NavItem item) { navigated.append(item); };
        env.openLanguageSettings = [this] { ++languageSettings; };
        // Only the address is handed over. It stays valid because TearDown destroys the window,
        // and the screen in it, before the fixture's members go.
        env.libraryRevision = &revision;
        env.previews = [](const ExerciseSpec&, const QString&) {
            return QtFuture::makeReadyFuture(ExercisePreview::empty());
        };
        screen = new CurriculumScreen(std::move(env), window.get());
        window->hold(screen);
        return screen;
    }
    // Gives an empty text when the chip is missing or of another type, so a comparison fails with
    // a readable message instead of a crash.
    QString progressChip() const {
        auto* chip = dynamic_cast<PathPill*>(named(window.get(), "curriculum-progress-chip"));
        return chip ? chip->text() : QString();
    }
    // The key is language and level joined by a bar, such as "en-US|B1". It turns true once a load
    // for that key has been answered, and that includes a failed one.
    bool loaded(const QString& key) const { return screen->hasCompletedFor(key); }

    std::unique_ptr<LearnerAccount> learner;
    std::unique_ptr<Window> window;
    CurriculumScreen* screen = nullptr;
    Notifier<std::int64_t> revision{0};
    bool failOpen = false;
    bool launcherAnswer = false;
    int opens = 0;
    int languageSettings = 0;
    QList<QPair<QString, QString>> events;
    QStringList launched;
    QList<NavItem> navigated;
};

TEST_F(CurriculumScreenTest, ThePreviewShowsAtOnceAndTheResolvedPathReplacesItWithItsProgress) {
    const QList<QString> ids = stepIds("en-US", "B1", 2);
    ASSERT_EQ(ids.size(), 2);
    // Stored before the screen exists, so the first load is bound to find two completed steps.
    complete("en-US", "B1", {ids[0], ids[1]});
    show();
    // Before the load: the preview path with nothing done.
    ASSERT_TRUE(screen->shownPath().has_value());
    const int total = screen->shownPath()->totalSteps();
    // The stored progress is not shown yet. Reading the chip straight after show(), with no
    // settling between, is what catches the preview before the load replaces it.
    EXPECT_EQ(progressChip(), QStringLiteral("0 of %1 done").arg(total));
    ASSERT_TRUE(screen->pathView());
    ASSERT_TRUE(settleUntil([&] { return loaded("en-US|B1"); }));
    // The total is the one taken from the preview: loading changes the count of completed steps,
    // not the number of steps.
    EXPECT_EQ(progressChip(), QStringLiteral("2 of %1 done").arg(total));
    EXPECT_EQ(screen->pathView()->config().path.completedSteps(), 2);
    // The position was reported once, as "path_progress".
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].first, "path_progress");
}

TEST_F(CurriculumScreenTest, SwitchingLevelAndBackShowsTheFirstLevelsProgressWithoutWaiting) {
    const QList<QString> ids = stepIds("en-US", "B1", 3);
    complete("en-US", "B1", {ids[0], ids[1], ids[2]});
    show();
    ASSERT_TRUE(settleUntil([&] { return loaded("en-US|B1"); }));
    await(learner->store->setTargetProficiencyLevel(QStringLiteral("A2")));
    settle();
    EXPECT_EQ(screen->track().level, "A2");
    ASSERT_TRUE(settleUntil([&] { return loaded("en-US|A2"); }));
    // A2 has nothing stored, so a count above zero here would mean that B1's ids had leaked into
    // the other level.
    EXPECT_TRUE(progressChip().startsWith("0 of ")) << progressChip().toStdString();
    failOpen = true;  // no storage from here: what shows comes from memory
    await(learner->store->setTargetProficiencyLevel(QStringLiteral("B1")));
    // No settleUntil() comes before this check, so the B1 progress has to be there as soon as the
    // level has changed. Waiting here would hide a screen that reloads first.
    EXPECT_TRUE(progressChip().startsWith("3 of ")) << progressChip().toStdString();
    EXPECT_EQ(screen->pathView()->config().path.completedSteps(), 3);
}

TEST_F(CurriculumScreenTest, ALanguageWithoutAPathShowsTheUnavailableStateAndOpensTraining) {
    // Every language the registry offers has a path; a code it does not know has none.
    learner->store->l2Language.set(QStringLiteral("xx-XX"));
    ASSERT_FALSE(resolvedCurriculumFor("xx-XX", {}, "B1").has_value());
    show();
    settle();
    EXPECT_FALSE(screen->shownPath().has_value());
    EXPECT_TRUE(named(window.get(), "curriculum-unavailable"));
    auto* title = dynamic_cast<TvText*>(named(window.get(), "curriculum-unavailable-title"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->shownText(), "No path for this language yet");
    // Without a path there is nothing to switch between or count, so both parts are left out. The
    // level chip stays.
    EXPECT_FALSE(named(window.get(), "curriculum-segments"));
    EXPECT_FALSE(named(window.get(), "curriculum-progress-chip"));
    EXPECT_TRUE(named(window.get(), "curriculum-level-chip"));
    ASSERT_TRUE(clickNamed(window.get(), "curriculum-unavailable-open-training"));
    EXPECT_EQ(navigated, QList<NavItem>{NavItem::drills});
}

TEST_F(CurriculumScreenTest, ALauncherThatAnswersFalseChangesNothing) {
    show();
    ASSERT_TRUE(settleUntil([&] { return loaded("en-US|B1"); }));
    // Holds the unit and the step as pointers, both of which startStep() needs.
    const auto current = screen->shownPath()->currentStep();
    ASSERT_TRUE(current);
    const QString before = progressChip();
    launcherAnswer = false;
    screen->startStep(*current->unit, *current->step);
    // Gives a wrongly triggered reload time to show itself before the counts are checked.
    settle(6);
    EXPECT_EQ(launched.size(), 1);
    // The screen leaves the revision alone when the launcher answers false. The home's card
    // differs: in the last test it raises the revision even then.
    EXPECT_EQ(revision.value(), 0);
    EXPECT_EQ(progressChip(), before);
}

TEST_F(CurriculumScreenTest, ACompletedStepBumpsTheRevisionOnceAndShowsInTheChip) {
    show();
    ASSERT_TRUE(settleUntil([&] { return loaded("en-US|B1"); }));
    const int total = screen->shownPath()->totalSteps();
    // Through the real controls: open the current step and start it from its bubble.
    const auto current = screen->shownPath()->currentStep();
    ASSERT_TRUE(current);
    // The ids are copied out before the step is started, because the screen replaces its path when
    // the progress is reloaded.
    const QString id = current->step->id;
    const QString unitId = current->unit->id;
    CurriculumPathView* view = screen->pathView();
    // Ends the pop-in at once, so the node is fully in before the click.
    view->popIn()->setCurrentTime(view->popIn()->duration());
    QWidget* circle = view->nodeFor(id)->circle();
    QTest::mouseClick(circle, Qt::LeftButton, {}, circle->rect().center());
    settle();
    // Has to be set before the click, as the launcher reads it when it is called.
    launcherAnswer = true;
    ASSERT_TRUE(clickNamed(window.get(), "curriculum-bubble-start-" + id));
    ASSERT_TRUE(settleUntil([&] {
        // Both conditions are awaited together: the revision and the chip need not change in the
        // same turn of the event loop.
        return revision.value() == 1 && progressChip() == QStringLiteral("1 of %1 done").arg(total);
    }));
    // More turns after the goal is reached, so that a second bump for the same step would be seen
    // by the next check.
    settle(10);
    EXPECT_EQ(revision.value(), 1);
    EXPECT_EQ(screen->shownPath()->currentStep()->number, 2);
    EXPECT_EQ(launched, QStringList{unitId + '/' + id});
}

TEST_F(CurriculumScreenTest, SegmentsSwitchAndThePathViewComesBackFresh) {
    show();
    ASSERT_TRUE(settleUntil([&] { return loaded("en-US|B1"); }));
    const QString id = screen->shownPath()->currentStep()->step->id;
    screen->pathView()->toggleStep(*screen->shownPath()->currentStep()->step);
    // The bubble is open before the segments change, which gives the last part of the test
    // something that could wrongly survive.
    ASSERT_EQ(screen->pathView()->selectedStepId(), id);
    ASSERT_TRUE(clickNamed(window.get(), "curriculum-segment-training"));
    ASSERT_TRUE(settleUntil([&] { return screen->segment() == CurriculumSegment::training; }));
    // The path view exists only while its segment is shown, so callers must expect null on the
    // other two.
    EXPECT_FALSE(screen->pathView());
    EXPECT_TRUE(named(window.get(), "curriculum-training"));
    ASSERT_TRUE(clickNamed(window.get(), "curriculum-open-training"));
    EXPECT_EQ(navigated, QList<NavItem>{NavItem::drills});
    ASSERT_TRUE(clickNamed(window.get(), "curriculum-segment-challenges"));
    ASSERT_TRUE(settleUntil([&] { return named(window.get(), "curriculum-challenges-teaser") != nullptr; }));
    ASSERT_TRUE(clickNamed(window.get(), "curriculum-segment-path"));
    ASSERT_TRUE(settleUntil([&] { return screen->pathView() != nullptr; }));
    // The view was built again, and the selection made in the earlier one is not carried over.
    EXPECT_FALSE(screen->pathView()->selectedStepId().has_value());
    ASSERT_TRUE(clickNamed(window.get(), "curriculum-level-chip"));
    // The chip itself changes no level; it only calls the function that opens the language
    // settings.
    EXPECT_EQ(languageSettings, 1);
}

TEST_F(CurriculumScreenTest, AChangeOfInterfaceLanguageRetranslatesTheOpenScreen) {
    show();
    ASSERT_TRUE(settleUntil([&] { return loaded("en-US|B1"); }));
    const auto german = lookupAppLocalizations(AppLocale::fromTag(u"de"));
    // Guards the test itself: if the German text equalled the English one, the checks below would
    // pass without any translation taking place.
    ASSERT_NE(german->curriculumTabTraining(), QStringLiteral("Training library"));
    // Changes the locale on the scope the screen itself finds, so the open widgets have to follow;
    // the screen is not built again by the test.
    LocalizationScope::nearest(screen)->setLocale(AppLocale::fromTag(u"de"));
    settle();
    EXPECT_TRUE(
        progressChip().startsWith(german->curriculumCompletedOf(0, screen->shownPath()->totalSteps())))
        << progressChip().toStdString();
    auto* header = named(window.get(), "curriculum-header");
    ASSERT_TRUE(header);
    bool titled = false;
    // The title is searched for by its text among all the header's descendants, so the check does
    // not depend on how the header nests its widgets.
    for (auto* t : header->findChildren<QWidget*>())
        if (auto* text = dynamic_cast<TvText*>(t); text && text->shownText() == german->curriculumTitle())
            titled = true;
    EXPECT_TRUE(titled);
    // Unit labels are shown in capitals, so the catalogue's text is raised the same way before
    // comparing.
    EXPECT_EQ(screen->pathView()->headers().first()->unitLabel(), german->curriculumUnitLabel(1).toUpper());
}

TEST_F(CurriculumScreenTest, AFailingFirstLoadShowsThePreviewAndALateLoadOfAClosedScreenWritesNothing) {
    failOpen = true;
    show();
    ASSERT_TRUE(settleUntil([&] { return loaded("en-US|B1"); }));
    // A failed first load still counts as answered, with an empty set. The screen therefore stays
    // usable on the preview instead of waiting for ever.
    EXPECT_TRUE(screen->completedFor("en-US|B1").isEmpty());
    EXPECT_TRUE(progressChip().startsWith("0 of "));
    // A load in flight when the screen goes.
    failOpen = false;
    // The new revision makes the screen load again, and the delete follows without a turn of the
    // event loop, so the answer arrives after the screen is gone.
    revision.set(1);
    // Deleting a child widget also takes it out of its parent, so the window does not delete it a
    // second time in TearDown.
    delete screen;
    screen = nullptr;
    test_wait::waitForRest();
    // There is no value to compare: the test passes if the late answer runs out without a crash.
    SUCCEED();
}

TEST_F(CurriculumScreenTest, TheLevelQuestionAsksOnlyWhenAStartedPathIsLeftBehind) {
    const QList<QString> ids = stepIds("en-US", "B1", 3);
    complete("en-US", "B1", {ids[0], ids[1], ids[2]});
    window = std::make_unique<Window>(QSize(900, 700));
    // The question needs only a widget to belong to, so this test uses a bare host in the window
    // instead of the screen.
    auto* host = window->hold(new QWidget);
    const OpenCurriculumLibrary open = [this] { return learner->open(); };
    // The same level in another case, or a level with nothing done: true without a dialog.
    EXPECT_TRUE(await(confirmPracticeLevelSwitch(host, open, "b1", "en-US", "B1")));
    // Here the level being left is A2, which has nothing completed. What is stored for the target
    // does not raise the question.
    EXPECT_TRUE(await(confirmPracticeLevelSwitch(host, open, "A2", "en-US", "B1")));
    EXPECT_FALSE(window->findChild<QDialog*>("practice-level-switch-dialog"));
    // A failing read never blocks the switch.
    const OpenCurriculumLibrary broken = [] {
        return QtFuture::makeExceptionalFuture<std::shared_ptr<ErrorLibrary>>(
            std::make_exception_ptr(std::runtime_error("x")));
    };
    EXPECT_TRUE(await(confirmPracticeLevelSwitch(host, broken, "B1", "en-US", "A2")));

    const auto tracks = await(readPracticeLevelTracks(open, "B1", "en-US", "A2"));
    ASSERT_TRUE(tracks);
    const int b1Total = resolvedCurriculumFor("en-US", {}, "B1")->totalSteps();
    const int a2Total = resolvedCurriculumFor("en-US", {}, "A2")->totalSteps();
    // Each track is the completed count followed by the path's total, so B1 gives 3 of its steps
    // and A2 gives 0 of its own.
    EXPECT_EQ(tracks->current, (PracticeLevelTrack{3, b1Total}));
    EXPECT_EQ(tracks->target, (PracticeLevelTrack{0, a2Total}));

    struct Case {
        const char* button;
        bool answer;
    };
    for (const Case& c :
         {Case{"practice-level-switch-cancel", false}, Case{"practice-level-switch-confirm", true}}) {
        // The future is kept and not awaited yet: it is answered only by the dialog, which the
        // test has to find and click first.
        QFuture<bool> asked = confirmPracticeLevelSwitch(host, open, "B1", "en-US", "A2");
        ASSERT_TRUE(
            settleUntil([&] { return named(window.get(), "practice-level-switch-dialog") != nullptr; }));
        auto* next = dynamic_cast<TvText*>(named(window.get(), "practice-level-switch-next"));
        auto* kept = dynamic_cast<TvText*>(named(window.get(), "practice-level-switch-kept"));
        ASSERT_TRUE(next && kept);
        // The text names the target level with its own count, while the second line speaks of the
        // level left behind. Mixing up the two tracks would fail one of the checks.
        EXPECT_TRUE(
            next->shownText().contains(QStringLiteral("continue at A2 with 0 of %1 steps done").arg(a2Total)))
            << next->shownText().toStdString();
        EXPECT_TRUE(
            kept->shownText().contains(QStringLiteral("Your B1 progress (3 of %1 done)").arg(b1Total)));
        ASSERT_TRUE(clickNamed(window.get(), c.button));
        EXPECT_EQ(await(asked), c.answer) << c.button;
    }
    // Dismissed without a choice (Escape): no switch.
    QFuture<bool> asked = confirmPracticeLevelSwitch(host, open, "B1", "en-US", "A2");
    ASSERT_TRUE(settleUntil([&] { return named(window.get(), "practice-level-switch-dialog") != nullptr; }));
    // Escape is sent to the dialog and ends it without a button; the future must still be
    // answered, and with false, or the await below would not return.
    QTest::keyClick(named(window.get(), "practice-level-switch-dialog"), Qt::Key_Escape);
    EXPECT_FALSE(await(asked));
}

TEST_F(CurriculumScreenTest, ForALanguageWithoutAPathTheTracksCountTheCompletedIds) {
    // The ids belong to no path, yet they can be stored, since progress is kept by language and
    // level alone.
    complete("xx-XX", "B1", {"a", "b"});
    const auto tracks =
        await(readPracticeLevelTracks([this] { return learner->open(); }, "B1", "xx-XX", "A2"));
    ASSERT_TRUE(tracks);
    // With no path to give a total, the completed count serves for both numbers: two ids make 2 of
    // 2, and none for A2 makes 0 of 0.
    EXPECT_EQ(tracks->current, (PracticeLevelTrack{2, 2}));
    EXPECT_EQ(tracks->target, (PracticeLevelTrack{0, 0}));
}

// Every part finds the window's catalogue: made inside the window, or made loose and put into
// it later (its texts are built again then). One left in a window of its own logs it.
TEST_F(CurriculumScreenTest, EveryPartFindsTheWindowsScopesWhileItIsBuilt) {
    QStringList faults;
    // Replaces the reporter for the whole process and keeps the one before. The lambda refers to
    // the local list, so it must be taken out again before the test returns.
    const ScopeFaultReporter previous = setScopeFaultReporter(
        [&faults](const QString& scope, const QString& widget) { faults << scope + ": " + widget; });
    show();
    settleUntil([&] { return loaded("en-US|B1"); });
    screen->pathView()->toggleStep(*screen->shownPath()->currentStep()->step);
    settle();
    // Switching through both other segments makes the screen build their parts too, so their
    // faults would be collected as well.
    screen->selectSegment(CurriculumSegment::training);
    screen->selectSegment(CurriculumSegment::challenges);
    CurriculumContinueSlot::Env env;
    env.settings = learner->store.get();
    env.openLibrary = [this] { return learner->open(); };
    env.previews = [](const ExerciseSpec&, const QString&) {
        return QtFuture::makeReadyFuture(ExercisePreview::empty());
    };
    auto* slot = new CurriculumContinueSlot(std::move(env), window.get());
    // A child added to a window that is already showing stays hidden until it is shown itself.
    slot->show();
    settleUntil([&] { return slot->answeredLoads() == 1; });
    settle(6);
    // Put back before the check. Nothing above uses an ASSERT, which would return early and leave
    // a reporter that points at a dead list.
    setScopeFaultReporter(previous);
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

TEST_F(CurriculumScreenTest, TheHomeCardFollowsTheLibraryAndStartsTheCurrentStep) {
    window = std::make_unique<Window>(QSize(1100, 700));
    QStringList launches;
    CurriculumContinueSlot::Env env;
    env.settings = learner->store.get();
    env.openLibrary = [this] { return learner->open(); };
    env.libraryRevision = &revision;
    env.previews = [](const ExerciseSpec&, const QString&) {
        return QtFuture::makeReadyFuture(ExercisePreview::empty());
    };
    qsizetype units = 0;
    env.launchStep = [&](const CurriculumPath& path, const CurriculumStep& step) {
        // Appended first, so the two size checks below see 1 on the first launch: that one is
        // stored as completed and answers true, and the second answers false.
        launches.append(step.id);
        units = path.units.size();  // the whole path, which a step that cannot run hands on along
        // The first step is completed; the second is left before its end.
        if (launches.size() == 1) complete("en-US", "B1", {step.id});
        return QtFuture::makeReadyFuture(launches.size() == 1);
    };
    // Made without a parent and only then put into the window, so this also covers a slot that
    // meets its catalogue late.
    auto* slot = window->hold(new CurriculumContinueSlot(std::move(env)));
    // The resolved path, not the preview shown before it: the card is built again when it comes.
    ASSERT_TRUE(settleUntil(
        [&] { return slot->answeredLoads() == 1 && slot->card() && !slot->card()->isEmptyCard(); }));
    // value(0) gives an empty text on an empty list, so a missing path shows up as a failed
    // comparison and not as an index error.
    const QString first = stepIds("en-US", "B1", 1).value(0);
    ASSERT_TRUE(clickNamed(window.get(), "curriculum-start-step"));
    EXPECT_EQ(launches, QStringList{first});
    EXPECT_GT(units, 1);
    // The line is looked up afresh on each call because the card is rebuilt after a load, and a
    // kept pointer would outlive its widget.
    const auto stepLine = [&] {
        auto* line = dynamic_cast<TvText*>(named(window.get(), "curriculum-continue-step-line"));
        return line ? line->shownText() : QString();
    };
    EXPECT_TRUE(settleUntil([&] { return stepLine().startsWith("Step 2 of "); })) << stepLine().toStdString();
    EXPECT_EQ(revision.value(), 1);
    // One load at the start and one after the step. The slot raises the revision that it also
    // follows, and this shows that doing so does not load twice.
    EXPECT_EQ(slot->loads(), 2);
    // A step left unfinished still stored its sessions: the views reload all the same.
    ASSERT_TRUE(clickNamed(window.get(), "curriculum-start-step"));
    EXPECT_EQ(launches.size(), 2);
    // The answer was false this time, yet the revision goes from 1 to 2 and a third load is
    // answered.
    EXPECT_TRUE(settleUntil([&] { return revision.value() == 2 && slot->answeredLoads() == 3; }));
    // Checked after the wait: answeredLoads() counts what has come back, loads() what was begun,
    // so equal numbers mean that no further load is under way.
    EXPECT_EQ(slot->loads(), 3);
}

}  // namespace
}  // namespace tarvello::app
