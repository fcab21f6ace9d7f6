// A path step as the curriculum's wiring runs it, the kinds' launchers stood in: no App around it.

#include "curriculum_fixture.hpp"

#include "data/language_registry.hpp"
#include "screens/curriculum/curriculum_wiring.hpp"
#include "screens/sound_practice/practice_wiring.hpp"
#include "services/shared/shared_services.hpp"
#include "widgets/notice/snack_bar.hpp"

namespace tarvello::app::curriculumtest {
namespace {

const QString kStress = QStringLiteral("stress.place");

// The languages loaded, as the App does at start-up; the App's launcher table put back as it
// was after a test.
struct LaunchersRestored {
    ExerciseLaunchers saved = appExerciseLaunchers();
    LaunchersRestored() { LanguageRegistry::ensureLoaded().waitForFinished(); }
    ~LaunchersRestored() { appExerciseLaunchers() = saved; }
};

// A step whose kind cannot run and that has no target to practise on the sound drill says why
// and hands on to the path's next step that is not completed: in its unit, else in the next
// units; a step that cannot run either hands on in turn. Its answer is the last step's.
TEST(CurriculumStepRun, AStepThatCannotRunSaysWhyAndHandsOnToThePathsNextOpenStep) {
    LaunchersRestored restored;
    using S = CurriculumStepState;
    struct Case {
        const char* name;
        QList<CurriculumUnit> units;
        QString started;
        QSet<QString> cannotRun;
        QStringList launched;  // session ids, in order
    };
    const auto step = [](const char* id, S state) { return stepOf(QString::fromLatin1(id), state, kStress); };
    const QList<Case> cases{
        {"the rest of its unit, past completed steps",
         {unitOf("u1", {step("s1", S::completed), step("s2", S::current), step("s3", S::completed),
                        step("s4", S::unlocked)}),
          unitOf("u2", {step("s5", S::locked)})},
         "s2",
         {"s2-s1"},
         {"s2-s1", "s4-s1"}},
        {"the last step of its unit: the next unit's first open step",
         {unitOf("u1", {step("s1", S::completed), step("s2", S::current)}),
          unitOf("u2", {step("s3", S::completed), step("s4", S::unlocked), step("s5", S::locked)})},
         "s2",
         {"s2-s1"},
         {"s2-s1", "s4-s1"}},
        {"all that is left of its unit cannot run, nor the next unit's first",
         {unitOf("u1", {step("s1", S::current), step("s2", S::unlocked), step("s3", S::completed)}),
          unitOf("u2", {step("s4", S::locked)}), unitOf("u3", {step("s5", S::locked)})},
         "s1",
         {"s1-s1", "s2-s1", "s4-s1"},
         {"s1-s1", "s2-s1", "s4-s1", "s5-s1"}},
        {"the path's last step: nothing to hand on to",
         {unitOf("u1", {step("s1", S::completed)}), unitOf("u2", {step("s2", S::current)})},
         "s2",
         {"s2-s1"},
         {"s2-s1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList launched;
        appExerciseLaunchers().stress = [&launched, &c](QWidget*, int, const ExerciseSpec& spec) {
            launched << spec.id;
            return QtFuture::makeReadyFuture(c.cannotRun.contains(spec.id) ? ExerciseOutcome::unavailable
                                                                           : ExerciseOutcome::abandoned);
        };
        Window window(QSize(800, 600));
        QWidget* host = window.hold(new QWidget);
        const CurriculumPath path = pathOf(c.units);
        const CurriculumStep* started = nullptr;
        for (const CurriculumUnit& unit : path.units)
            for (const CurriculumStep& s : unit.steps)
                if (s.id == c.started) started = &s;
        ASSERT_NE(started, nullptr);
        SharedServices services;

        const QFuture<bool> done = runCurriculumStep(services, nullptr, host, path, *started);

        ASSERT_TRUE(settleUntil([&] { return done.isFinished(); }));
        EXPECT_FALSE(done.result());  // a step that cannot run, or one left unfinished
        EXPECT_EQ(launched.join(QLatin1Char(' ')).toStdString(),
                  c.launched.join(QLatin1Char(' ')).toStdString());
        const TvSnackBar* bar = TvSnackBar::shownIn(host);
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->text().contains(AppLocalizations::of(host).exerciseCatalogNoContent()))
            << bar->text().toStdString();
    }
}

// A step with no place to show it runs nothing and is not completed.
TEST(CurriculumStepRun, AStepWithoutAContextRunsNothing) {
    LaunchersRestored restored;
    int launches = 0;
    appExerciseLaunchers().stress = [&launches](QWidget*, int, const ExerciseSpec&) {
        ++launches;
        return QtFuture::makeReadyFuture(ExerciseOutcome::completed);
    };
    const CurriculumStep step = stepOf(QStringLiteral("s1"), CurriculumStepState::current, kStress);
    SharedServices services;

    const QFuture<bool> done =
        runCurriculumStep(services, nullptr, nullptr, pathOf({unitOf(QStringLiteral("u1"), {step})}), step);

    ASSERT_TRUE(done.isFinished());
    EXPECT_FALSE(done.result());
    EXPECT_EQ(launches, 0);
}

}  // namespace
}  // namespace tarvello::app::curriculumtest
