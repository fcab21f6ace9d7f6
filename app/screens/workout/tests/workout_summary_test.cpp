// The summary's five facts from the day's outcomes, its buttons for each message, the message
// sentences and the encore row's badge and minutes.
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "l10n/localization.hpp"
#include "screens/workout/tests/workout_screen_fixture.hpp"
#include "screens/workout/workout_screen.hpp"
#include "screens/workout/workout_summary_panel.hpp"
#include "widgets/tv_button.hpp"

namespace tarvello::app {
namespace {

using namespace workout_testing;

// Looked up once and kept for the whole process, so the returned reference stays valid. The fixed
// English tag keeps the expected sentences independent of the system's language.
const AppLocalizations& en() {
    static const auto texts = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    return *texts;
}

// All outcomes made here share the id "b". The block count in the facts therefore cannot come from
// distinct ids: two of them still read "2 blocks". An outcome without confidence or score takes no
// part in the signal or form line.
WorkoutBlockOutcome outcome(int seconds, std::optional<MeasurementConfidence> confidence = std::nullopt,
                            std::optional<int> score = std::nullopt) {
    WorkoutBlockOutcome o;
    o.block.id = QStringLiteral("b");
    o.seconds = seconds;
    o.confidence = confidence;
    o.averageScore = score;
    return o;
}

// The step id carries its unit in front: "fr-u4-s1" belongs to "fr-u4", whose name the path line
// shows. An id such as "loose" has no unit to name.
WorkoutBlockOutcome pathOutcome(const char* stepId) {
    WorkoutBlockOutcome o = outcome(60);
    o.block.kind = WorkoutBlockKind::pathStep;
    o.block.curriculumStepId = QString::fromLatin1(stepId);
    o.pathStepCompleted = true;
    return o;
}

// No target skill is set, so whatever the skill line says comes from the changes and not from the
// evidence rule.
WorkoutBlockOutcome skillOutcome(QList<SkillChange> changes) {
    WorkoutBlockOutcome o = outcome(60, MeasurementConfidence::usable);
    o.skillChanges = std::move(changes);
    return o;
}

// Each case fills in just the line it is about. The expected names of the two units are taken from
// the catalogue, so a renamed unit does not break the test.
TEST(WorkoutSummaryFacts, FollowTheOutcomes) {
    const QString rl = en().curriculumUnitEnRl();
    const QString liaison = en().curriculumUnitFrLiaison();
    // This outcome and the next aim at the same skill and differ in confidence alone, so the pair
    // shows that confidence decides whether a take counts as evidence.
    WorkoutBlockOutcome evidence = outcome(60, MeasurementConfidence::high);
    evidence.block.targetSkillId = QStringLiteral("fr.segment.y.production");
    WorkoutBlockOutcome unscoredEvidence = outcome(60, MeasurementConfidence::low);
    unscoredEvidence.block.targetSkillId = QStringLiteral("fr.segment.y.production");
    struct Case {
        const char* name;
        QList<WorkoutBlockOutcome> outcomes;
        WorkoutSummaryFacts expected;  // empty members are not checked
    };
    // The numbers behind the less obvious cases: 59 + 30 = 89 seconds round down to 1 minute,
    // while 90 seconds round up to 2. Scores of 80 and 85 average 82.5 and are shown as 82. Of the
    // three promotions the last has no unit, hence no name, and gets no line; the unobserved state
    // reads "Introduced".
    const Case cases[] = {
        {"nothing done",
         {},
         {"0 min practiced · 0 blocks", "No new path step today", "No skill evidence today",
          "No scored takes today", "Nothing was measured — that's okay"}},
        {"59 and 30 seconds round to one minute", {outcome(59), outcome(30)}, {"1 min practiced · 2 blocks"}},
        {"a block without seconds is no block", {outcome(90), outcome(0)}, {"2 min practiced · 1 block"}},
        {"scores drop their fraction",
         {outcome(60, {}, 80), outcome(60, {}, 85)},
         {{}, {}, {}, "Average score 82 — private, never shared"}},
        {"mixed signal; outcomes without confidence ignored",
         {outcome(60, MeasurementConfidence::high), outcome(60, MeasurementConfidence::low), outcome(60)},
         {{}, {}, {}, {}, "Mixed signal — only trusted takes counted"}},
        {"usable only",
         {outcome(60, MeasurementConfidence::usable)},
         {{}, {}, {}, {}, "Good signal — results counted"}},
        {"high only",
         {outcome(60, MeasurementConfidence::high)},
         {{}, {}, {}, {}, "Strong signal — results counted"}},
        {"weak only",
         {outcome(60, MeasurementConfidence::unavailable)},
         {{}, {}, {}, {}, "Weak signal — these takes did not change your skill level"}},
        {"the later path step decides",
         {pathOutcome("en-u2-s2"), pathOutcome("fr-u4-s1")},
         {{}, liaison + " — step complete"}},
        {"a step id without a unit is passed over",
         {pathOutcome("fr-u4-s1"), pathOutcome("loose")},
         {{}, liaison + " — step complete"}},
        {"recovered wins over promoted",
         {skillOutcome({{QStringLiteral("en-u2"), SkillStabilityState::reliable, true, true}})},
         {{}, {}, rl + " — refreshed and held"}},
        {"promotions name the state, one per line",
         {skillOutcome({{QStringLiteral("en-u2"), SkillStabilityState::reliable, true, false},
                        {QStringLiteral("fr-u4"), SkillStabilityState::unobserved, true, false},
                        {std::nullopt, SkillStabilityState::stable, true, false}})},
         {{}, {}, rl + " — now Reliable\n" + liaison + " — now Introduced"}},
        {"trusted evidence without a change",
         {evidence},
         {{}, {}, "Evidence recorded — no state change yet"}},
        {"weak evidence is none", {unscoredEvidence}, {{}, {}, "No skill evidence today"}},
    };
    // The case name goes with each expectation, as the table is walked in one test and a failing
    // line would not say which row it came from.
    for (const Case& c : cases) {
        const WorkoutSummaryFacts got = workoutSummaryFacts(en(), c.outcomes);
        const WorkoutSummaryFacts& want = c.expected;
        if (!want.activity.isEmpty()) {
            EXPECT_EQ(got.activity, want.activity) << c.name;
        }
        if (!want.path.isEmpty()) {
            EXPECT_EQ(got.path, want.path) << c.name;
        }
        if (!want.skill.isEmpty()) {
            EXPECT_EQ(got.skill, want.skill) << c.name;
        }
        if (!want.form.isEmpty()) {
            EXPECT_EQ(got.form, want.form) << c.name;
        }
        if (!want.signal.isEmpty()) {
            EXPECT_EQ(got.signal, want.signal) << c.name;
        }
    }
}

// An intent the catalogue does not hold, as a newer build may have stored one.
const MotivationIntent kUnknown{"session.something-new",
                                MotivationTrigger::workoutCompleted,
                                MotivationSurface::postSession,
                                40,
                                MotivationTone::factual,
                                MotivationPrivacy::privateOnly,
                                MotivationAction::oneMore,
                                MotivationAction::oneMore,
                                {},
                                std::nullopt};

// Presses the real buttons instead of calling the callback, so both the labels and the order in
// which actions reach the screen are covered.
TEST(WorkoutSummaryPanel, ShowsTheButtonsOfItsMessage) {
    struct Case {
        const char* code;  // none: no message
        QStringList buttons;
    };
    // The button for being done is in every row, with or without a message. The message then adds
    // its primary and secondary action, and the last row has the same action in both places, which
    // must give one button.
    const Case cases[] = {
        {nullptr, {"Done for today"}},
        {"safety.low-signal", {"Done for today", "Check microphone", "Continue without scoring"}},
        {"learning.skill-stable", {"Done for today", "View path"}},
        {"session.first-workout", {"Done for today"}},
        {"session.something-new",
         {"Done for today", "Do one more"}},  // a secondary like the primary shows once
    };
    for (const Case& c : cases) {
        WorkoutFinishResult result;
        if (c.code) {
            // The lookup yields null for a code that the catalogue does not hold. The row with the
            // unknown code then uses kUnknown, which lives at namespace scope and so outlasts the
            // message that points to it.
            const MotivationIntent* intent = motivationIntentById(QString::fromLatin1(c.code));
            result.message = MotivationMessage{intent ? intent : &kUnknown, {}};
        }
        ScreenWindow window;
        QList<MotivationAction> pressed;
        // The window is the parent and owns the panel, so a plain new is enough and nothing is
        // deleted by hand.
        auto* panel = new WorkoutSummaryPanel(
            {.result = result, .onAction = [&](MotivationAction a) { pressed << a; }}, &window);
        window.place(panel);
        QStringList labels;
        for (auto* b : buttonsIn(panel)) labels << b->config().label;
        EXPECT_EQ(labels, c.buttons) << (c.code ? c.code : "no message");
        EXPECT_EQ(panel->findChild<QWidget*>("workout-summary-message") != nullptr, c.code != nullptr);
        // Each button hands its own action to the screen.
        for (auto* b : buttonsIn(panel)) QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
        // The panel's buttons follow the list that workoutSummaryActions() returns, so pressing
        // them from first to last must reproduce it.
        EXPECT_EQ(pressed, workoutSummaryActions(result)) << (c.code ? c.code : "no message");
        ASSERT_FALSE(pressed.isEmpty());
        EXPECT_EQ(pressed.front(), MotivationAction::done);
    }
}

// Covers the sentences chosen by code, the way facts are read into them, and the mascot's mood,
// which follows the tone alone.
TEST(WorkoutSummaryPanel, MessagesReadByTheirCode) {
    const auto text = [](const MotivationIntent* intent, QVariantMap facts) {
        return workoutMotivationText(en(), MotivationMessage{intent, std::move(facts)});
    };
    // An intent with an unknown code still gets a sentence, the one for a complete plan, filled
    // with the minutes among its facts.
    EXPECT_EQ(text(&kUnknown, {{"minutes", 12}}), "Today's plan is complete — 12 min practiced.");
    // The fact is absent here, and a missing number reads as 0 instead of leaving a gap in the
    // sentence.
    EXPECT_EQ(text(motivationIntentById("session.plan-complete"), {}),
              "Today's plan is complete — 0 min practiced.");
    EXPECT_EQ(text(motivationIntentById("learning.path-step-complete"), {{"unit_id", "fr-u4"}}),
              en().curriculumUnitFrLiaison() + " moved forward.");
    // A fraction is cut off and not rounded: 7.9 days are 7 full days.
    EXPECT_EQ(text(motivationIntentById("session.streak-milestone"), {{"days", 7.9}}),
              "7 days of practice in a row.");
    EXPECT_EQ(text(motivationIntentById("next.welcome-back"), {}), "Welcome back. We made today short.");
    EXPECT_EQ(workoutMessageMood(MotivationTone::factual), MascotMood::happy);
    EXPECT_EQ(workoutMessageMood(MotivationTone::celebration), MascotMood::cheer);
    EXPECT_EQ(workoutMessageMood(MotivationTone::supportive), MascotMood::gentle);
}

// The table goes through the order of choice: a known kind named by the block, then the kind of
// block, then the curriculum step, and last whether the block has target sounds.
TEST(WorkoutBlockExercise, OpensTheKindOfTheBlockOrItsStep) {
    // The fixed id "slot" lets one expectation cover all rows: the exercise's id must come out as
    // "workout-slot".
    const auto made = [](WorkoutBlockKind kind, std::optional<QString> exercise,
                         std::optional<CurriculumStepKind> step, QStringList targets = {}) {
        WorkoutBlock b;
        b.id = QStringLiteral("slot");
        b.kind = kind;
        b.exerciseKindId = std::move(exercise);
        b.curriculumStepKind = step;
        b.targetPhonemes = std::move(targets);
        return b;
    };
    using K = WorkoutBlockKind;
    using S = CurriculumStepKind;
    struct Case {
        const char* name;
        WorkoutBlock block;
        const char* kind;
    };
    // The rows with two candidates show which one wins. "phrase.chunk" beats the step kind for
    // sounds, while "retired.kind" is not in the catalogue and gives way to the reading block's
    // own passage. The last two rows differ in having a target sound, which turns a passage into a
    // drill.
    const Case cases[] = {
        {"its own kind", made(K::exercise, "sound.perception", std::nullopt), "sound.perception"},
        {"a path step's kind wins over its step kind", made(K::pathStep, "phrase.chunk", S::sounds),
         "phrase.chunk"},
        {"a retired kind falls back to the block", made(K::reading, "retired.kind", std::nullopt),
         "read.passage"},
        {"word review", made(K::wordReview, std::nullopt, std::nullopt), "word.repair"},
        {"free speech", made(K::freeSpeech, std::nullopt, std::nullopt), "speak.free"},
        {"minimal pairs step", made(K::pathStep, std::nullopt, S::minimalPairs), "sound.perception"},
        {"checkpoint step", made(K::pathStep, std::nullopt, S::checkpoint), "checkpoint.mixed"},
        {"no step kind, no sounds", made(K::pathStep, std::nullopt, std::nullopt), "read.passage"},
        {"no step kind, with sounds", made(K::exercise, std::nullopt, std::nullopt, {"θ"}), "sound.drill"},
    };
    for (const Case& c : cases) {
        const ExerciseSpec spec = workoutBlockExercise(c.block);
        EXPECT_EQ(spec.kindId, QString::fromLatin1(c.kind)) << c.name;
        EXPECT_EQ(spec.id, "workout-slot") << c.name;
        EXPECT_EQ(spec.targetPhonemes, c.block.targetPhonemes) << c.name;
    }
}

// The row stands for all rounds of its group, so the minutes are those of one round times the
// number of rounds.
TEST(WorkoutEncoreRow, CountsAllRoundsOfItsGroup) {
    ScreenWindow window;
    WorkoutBlock drill = exerciseBlock("encore-1", "sound.drill", 2);
    int taps = 0;
    // Three rounds of a two-minute block: the badge reads "×3" and the time "about 6 min". The
    // single round below shows "about 2 min" and no badge.
    auto* three = new WorkoutEncoreRow(
        {drill, ActivityRingId::voice, 3}, true, [&] { ++taps; }, &window);
    auto* one = new WorkoutEncoreRow(
        {drill, ActivityRingId::aim, 1}, false, [&] { ++taps; }, &window);
    // Only the first row is laid out in the window. The second is still its child, so it is
    // deleted together with it.
    window.place(three);
    EXPECT_EQ(three->objectName(), "workout-encore-sound.drill");
    EXPECT_EQ(three->badgeText(), QStringLiteral("×3"));
    EXPECT_EQ(three->minutesText(), "about 6 min");
    EXPECT_NE(three->findChild<QWidget*>("workout-encore-badge"), nullptr);
    EXPECT_EQ(one->findChild<QWidget*>("workout-encore-badge"), nullptr);
    EXPECT_EQ(one->minutesText(), "about 2 min");
    QTest::mouseClick(three, Qt::LeftButton, {}, three->rect().center());
    QTest::mouseClick(one, Qt::LeftButton, {}, one->rect().center());  // disabled
    // Both rows were clicked and share the counter, so a value of 1 means that the row built as
    // disabled kept silent.
    EXPECT_EQ(taps, 1);
}

}  // namespace
}  // namespace tarvello::app
