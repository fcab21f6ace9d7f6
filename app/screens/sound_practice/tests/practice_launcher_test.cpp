// The practice launcher: which sounds it drills, what it opens for a set and its items, and what a
// learner sees when there is nothing to practise or the database fails.
#include "screens/sound_practice/practice_launcher.hpp"

#include <algorithm>

#include "data/language_registry.hpp"
#include "engine/db/connection.hpp"
#include "engine/scoring/mastery/sound_mastery_store.hpp"
#include "screens/sound_practice/minimal_pair_practice_screen.hpp"
#include "screens/sound_practice/tests/sound_practice_fixture.hpp"
#include "screens/sound_practice/training_set_screen.hpp"
#include "services/exercises/problem_sounds.hpp"
#include "services/workspace/active_workspace.hpp"
#include "widgets/notice/snack_bar.hpp"

namespace tarvello::app {
namespace {

using namespace sound_practice_test;

constexpr const char* kNothing = "No alpha-safe practice is available.";

// The arguments of one drillSounds call without the parent widget. env() fills it by position, so
// the field order has to stay in step with that initialiser.
struct Drilled {
    int count;
    QStringList sounds;
    bool askPlan;
};

// The callbacks made by env() capture this fixture, so a launcher must not be used after it.
// GoogleTest builds a new fixture for each test, which is why the records start out empty.
class PracticeLauncherTest : public ::testing::Test {
  protected:
    // The load is asynchronous, so it is waited for here and no test body starts on a half-filled
    // registry.
    void SetUp() override { settled(LanguageRegistry::ensureLoaded()); }

    // Returns a fresh value, so a test can swap one callback before it builds its launcher, as the
    // failing overview test does with openLibrary.
    PracticeLauncherEnv env() {
        PracticeLauncherEnv e;
        e.openLibrary = learner.opener();
        // The call is recorded before it is answered, so a drill that reports unavailable still
        // counts in drilled. drillOutcome is read at call time, so a test can change it between
        // launches of the same launcher.
        e.drillSounds = [this](QWidget*, int count, const QStringList& sounds, bool askPlan) {
            drilled.push_back({count, sounds, askPlan});
            return QtFuture::makeReadyFuture(drillOutcome);
        };
        // Keeps the catalogue's language as the sign of which catalogue was passed. The tuple
        // order is target, queue, language, and the set test reads it by those positions.
        e.openDrill = [this](QWidget*, const QString& target, const QStringList& queue,
                             const DrillCatalog& c) {
            drillScreens.push_back({target, queue, c.language});
            return QtFuture::makeReadyFuture();
        };
        e.readScript = [this](QWidget*, const Script& s) {
            read << s.id;
            return QtFuture::makeReadyFuture();
        };
        e.synthesizer = [this] { return tone.synth; };
        e.makePlayer = [] { return std::make_shared<testing::FakeHistoryPlayer>(); };
        return e;
    }
    // An absent bar and a hidden one both give an empty string, so comparing with "" means that
    // nothing is on show.
    QString notice(QWidget* w) const {
        TvSnackBar* bar = TvSnackBar::shownIn(w);
        return bar && bar->isVisible() ? bar->text() : QString();
    }

    FrenchLearner learner;
    ToneSynth tone;
    std::vector<Drilled> drilled;
    ExerciseOutcome drillOutcome = ExerciseOutcome::completed;
    std::vector<std::tuple<QString, QStringList, QString>> drillScreens;
    QStringList read;
};

// In the first case the slashes go, both entries become θ and one is kept, and the blank drops
// out. The second keeps first-seen order, ʃ before ɪ. "/ /" has nothing left once slashes and
// spaces are removed, so the third list ends up empty.
TEST(SoundSymbols, AreNormalisedTrimmedAndUnique) {
    const struct {
        QStringList in, out;
    } cases[] = {
        {{"/θ/", "θ", " "}, {"θ"}}, {{" / ʃ / ", "", "ɪ", "/ʃ/"}, {"ʃ", "ɪ"}}, {{"", "  ", "/ /"}, {}}};
    for (const auto& c : cases) EXPECT_EQ(cleanSoundSymbols(c.in), c.out) << c.in.join('|').toStdString();
    // The count a drill gets when the caller names none; the launcher test below sees the same 8
    // in its first record.
    EXPECT_EQ(soundDrillCount(), 8);
}

// One window serves all the launches here, so each step that shows the bar hides it again before
// the next. The optional arguments after the sounds are askPlan, then count.
TEST_F(PracticeLauncherTest, SoundsDrillTheirCleanSymbolsOrSayThereIsNothingToPractise) {
    PracticeWindow window(learner.store.get());
    const PracticeLauncher launcher(env());
    EXPECT_EQ(settled(launcher.launchSounds(window.root, {"/θ/", "θ", " "})), ExerciseOutcome::completed);
    ASSERT_EQ(drilled.size(), 1u);
    EXPECT_EQ(drilled[0].sounds, QStringList{"θ"});
    EXPECT_EQ(drilled[0].count, 8);
    EXPECT_FALSE(drilled[0].askPlan);
    EXPECT_EQ(notice(window.root), "");
    EXPECT_EQ(settled(launcher.launchSounds(window.root, {"ð"}, true, 3)), ExerciseOutcome::completed);
    EXPECT_EQ(drilled[1].count, 3);
    EXPECT_TRUE(drilled[1].askPlan);

    // Nothing usable: no drill, the notice.
    EXPECT_EQ(settled(launcher.launchSounds(window.root, {" ", "/ /"})), ExerciseOutcome::unavailable);
    // Still the two earlier drills: an empty cleaned list is turned away before drillSounds is
    // called.
    EXPECT_EQ(drilled.size(), 2u);
    EXPECT_EQ(notice(window.root), kNothing);
    // Without this the next check for the same text could pass on the bar left over from this
    // step.
    TvSnackBar::hideIn(window.root);

    // A drill without content on a shown screen: the notice too; a dismissed plan passes through.
    drillOutcome = ExerciseOutcome::unavailable;
    // Here the symbol is usable and the drill callback does run; unavailable is its answer, not
    // the result of an empty list.
    EXPECT_EQ(settled(launcher.launchForSound(window.root, "ʒ")), ExerciseOutcome::unavailable);
    EXPECT_EQ(notice(window.root), kNothing);
    TvSnackBar::hideIn(window.root);
    // Abandoning is the learner's own choice, so it is passed on without a notice.
    drillOutcome = ExerciseOutcome::abandoned;
    EXPECT_EQ(settled(launcher.launchForSound(window.root, "ʒ")), ExerciseOutcome::abandoned);
    EXPECT_EQ(notice(window.root), "");
}

// The three sources are tried from the lowest priority up, on one learner. Each step adds data
// that outranks what the step before relied on, so the steps cannot be reordered.
TEST_F(PracticeLauncherTest, TopErrorsAreTheErrorSoundsElseTheWeakestSoundsElseThePredictedOnes) {
    PracticeWindow window(learner.store.get());
    const PracticeLauncher launcher(env());
    // Its id goes on the marker saved further down, so that the recorded error belongs to the
    // learner's active workspace.
    const ActiveWorkspace workspace = ActiveWorkspace::fromSettings(*learner.store);

    // No errors, no mastery: at most five of the sounds French speakers miss in English.
    EXPECT_EQ(settled(launcher.launchTopErrors(window.root)), ExerciseOutcome::completed);
    QStringList predicted;
    // The expected list comes from the service itself rather than from literals, so it follows
    // changes in the predicted sounds.
    for (const ProblemSound& s : problemSoundsFor("fr", learner.store->accent.value(), "en-US", {}))
        predicted << s.symbol;
    ASSERT_EQ(drilled.size(), 1u);
    // Cleaning comes before the cut to five. Cutting first could let duplicates use up places and
    // leave fewer than five sounds.
    EXPECT_EQ(drilled[0].sounds, cleanSoundSymbols(predicted).mid(0, 5));
    EXPECT_LE(drilled[0].sounds.size(), 5);
    // Two empty lists would satisfy the comparison above, so this makes sure that something was
    // really predicted.
    EXPECT_FALSE(drilled[0].sounds.isEmpty());

    // Sounds in focus, weakest first; a good one stays out.
    auto library = settled(learner.opener()());
    // The symbol is both the map key and the record's phoneme, so the two cannot disagree.
    const auto sound = [](const char* p, SoundMasteryLevel level, int score) {
        SoundMastery m;
        m.language = "en-US";
        m.phoneme = p;
        m.level = level;
        m.score = score;
        return std::pair<const QString, SoundMastery>(p, m);
    };
    // Scores 40 and 75 give the order ɪ, ʃ. Both the focus and the improving level count as sounds
    // to work on, while æ at level good is left out, so two of the three reach the drill.
    settled(SoundMasteryStore(library).save(
        "en-US", {sound("ʃ", SoundMasteryLevel::improving, 75), sound("ɪ", SoundMasteryLevel::focus, 40),
                  sound("æ", SoundMasteryLevel::good, 90)}));
    EXPECT_EQ(settled(launcher.launchTopErrors(window.root, true, 4)), ExerciseOutcome::completed);
    EXPECT_EQ(drilled[1].sounds, QStringList({"ɪ", "ʃ"}));
    EXPECT_EQ(drilled[1].count, 4);
    EXPECT_TRUE(drilled[1].askPlan);

    // Recorded errors come first of all.
    engine::AccentMarker marker;
    // "think" said with s for θ: the two transcriptions differ in one symbol, hence the distance
    // of 1 and θ as the sound expected first.
    marker.word = "think";
    marker.expectedIpa = "θɪŋk";
    marker.actualIpa = "sɪŋk";
    marker.editDistance = 1;
    PersistedCaptureContext context;
    context.l2Code = "en-US";
    context.workspaceId = workspace.id.toStdString();
    settled(library->addAccentMarkers({marker}, QDateTime::currentDateTimeUtc(), std::nullopt, context));
    // The launch below gets its own library through the opener, so this handle is finished with
    // before it starts.
    settled(library->close());
    EXPECT_EQ(settled(launcher.launchTopErrors(window.root)), ExerciseOutcome::completed);
    // first() needs a non-empty list, so this has to stop the test. Just the first sound is
    // compared, which leaves open what may follow it.
    ASSERT_FALSE(drilled[2].sounds.isEmpty());
    EXPECT_EQ(drilled[2].sounds.first(), "θ");
}

// A learner whose first language is the target's has no slips and no predicted sounds: the
// drill still starts, on sounds the language offers (its drill sentences, else its twister sets).
TEST_F(PracticeLauncherTest, ANewLearnerDrillsTheStarterSoundsInEveryLanguageWithDrillContent) {
    PracticeWindow window(learner.store.get());
    const PracticeLauncher launcher(env());
    // One launcher serves every pass, so it has to read the language settings at launch time, not
    // when it is built, for a pass to drill its own language.
    for (const QString& language : drillContentLanguages() + QStringList{"pl-PL", "cs-CZ"}) {
        learner.store->l2Language.set(language);
        // "pl-PL" becomes "pl", which makes the first language the same as the target. This relies
        // on two-letter language codes.
        learner.store->l1Language.set(language.left(2));
        // The records would otherwise pile up over the passes, and the size check of 1 would fail
        // from the second language on.
        drilled.clear();
        EXPECT_EQ(settled(launcher.launchTopErrors(window.root)), ExerciseOutcome::completed)
            << language.toStdString();
        ASSERT_EQ(drilled.size(), 1u) << language.toStdString();
        // Built here from the language's scripts and drill content, so the drilled sounds are
        // checked against what the language offers and not against the launcher's own answer.
        const SoundTrainingOffer offer =
            soundTrainingOffer(settled(ScriptRepository::loadForLanguage(language)),
                               settled(DrillContentRepository(language).load()));
        ASSERT_FALSE(offer.isEmpty()) << language.toStdString();
        // One sound with a road is enough for the drill to have content; the others in the list
        // may have none.
        EXPECT_TRUE(std::any_of(
            drilled[0].sounds.begin(), drilled[0].sounds.end(),
            [&](const QString& sound) { return offer.roadFor(sound) != SoundTrainingRoad::none; }))
            << language.toStdString() << ": " << drilled[0].sounds.join(' ').toStdString();
    }
}

// Starters join only if none of the requested sounds can be drilled. ʁ alone gains θ and ð behind
// it, but ʁ with θ stays as it is. "/θ/" is recognised as θ and still comes back with its slashes,
// because the request is returned unchanged. An empty offer has no starters to add.
TEST(StarterSounds, JoinSoundsTheCatalogueCannotDrillAndLeaveDrillableOnesAlone) {
    DrillCatalog drills;
    drills.phonemes = {{.symbol = "θ", .sentences = {DrillSentence{.text = "Think."}}},
                       {.symbol = "ð", .sentences = {DrillSentence{.text = "Then."}}},
                       {.symbol = "w", .sentences = {DrillSentence{.text = "Wet."}}}};
    const SoundTrainingOffer catalogue = soundTrainingOffer({}, drills);
    EXPECT_EQ(withStarterSounds({"ð"}, catalogue), QStringList({"ð"}));
    EXPECT_EQ(withStarterSounds({}, catalogue), QStringList({"θ", "ð"}));
    EXPECT_EQ(withStarterSounds({"ʁ", "θ"}, catalogue), QStringList({"ʁ", "θ"})) << "θ is drilled";
    EXPECT_EQ(withStarterSounds({"ʁ", "/θ/"}, catalogue), QStringList({"ʁ", "/θ/"})) << "as asked";
    EXPECT_EQ(withStarterSounds({"ʁ"}, catalogue), QStringList({"ʁ", "θ", "ð"}));
    EXPECT_EQ(withStarterSounds({"ʁ"}, SoundTrainingOffer{}), QStringList({"ʁ"}));
    // Twisters that make a set start a learner too, where the language has no drill sentences.
    SoundTrainingOffer twisters;
    twisters.twisters.counts["s"]["A1"] = 3;
    EXPECT_EQ(withStarterSounds({}, twisters), QStringList({"s"}));
}

TEST_F(PracticeLauncherTest, AFailingOverviewClosesTheLibraryShowsTheNoticeAndIsUnavailable) {
    PracticeWindow window(learner.store.get());
    // A private database, which a close really closes.
    auto db = settled(AppDatabase::openAt(":memory:"));
    int opens = 0;
    PracticeLauncherEnv e = env();
    // The library opens; then its errors table goes, so the overview fails.
    e.openLibrary = [&] {
        ++opens;
        auto library = settled(ErrorLibrary::openOn(db, NotationServices{}));
        settled(db->run<int>([](Connection& c) {
            c.execute("DROP TABLE error_entries");
            return 0;
        }));
        return QtFuture::makeReadyFuture(library);
    };
    // The temporary launcher lives until the end of this full expression, so it is still there
    // while settled waits.
    EXPECT_EQ(settled(PracticeLauncher(e).launchTopErrors(window.root)), ExerciseOutcome::unavailable);
    // One opening: the failure is not answered with a second try.
    EXPECT_EQ(opens, 1);
    // A failed read does not fall back on the predicted sounds; those are for a learner whose
    // library reads well but holds nothing.
    EXPECT_TRUE(drilled.empty());
    EXPECT_EQ(notice(window.root), kNothing);
    // The library was closed on the way out: its database answers no more.
    EXPECT_ANY_THROW(settled(db->run<int>([](Connection&) { return 1; })));
}

// Waits for the learner's planner input, then plans around ɪ. It uses the same opener and store as
// the launcher, so the set is made of content the launcher can open.
TrainingSet plannedSet(FrenchLearner& learner) {
    const TrainingSetPlannerInput input =
        settled(loadTrainingSetPlannerInput(learner.opener(), ActiveWorkspace::fromSettings(*learner.store)));
    // Room for every kind: a learner without errors weighs a drill or pair hit 1, below most scripts.
    return TrainingSetPlanner(input).forSelectedSound("ɪ", 60);
}

TEST_F(PracticeLauncherTest, ASetOpensOnItsScreenWhoseCardsOpenTheirItems) {
    PracticeWindow window(learner.store.get());
    const PracticeLauncher launcher(env());
    (void)launcher.launchSet(window.root, TrainingSet{.title = "No alpha-safe practice"});
    // A title without items is not a set to open: no page is pushed. The count leaves out the
    // navigator's root, so 0 means that just the root is there.
    EXPECT_EQ(window.nav->pageCount(), 0);
    EXPECT_EQ(notice(window.root), kNothing);
    TvSnackBar::hideIn(window.root);

    const TrainingSet set = plannedSet(learner);
    const auto has = [&set](TrainingSetItemKind kind) {
        return std::any_of(set.items.begin(), set.items.end(),
                           [kind](const auto& i) { return i.kind == kind; });
    };
    // Must be an ASSERT: firstOf below dereferences its search result without comparing it with
    // end.
    ASSERT_TRUE(has(TrainingSetItemKind::phonemeDrill) && has(TrainingSetItemKind::minimalPair) &&
                has(TrainingSetItemKind::scriptReading))
        << "English ships drills, pairs and scripts for ɪ";
    // The future stands for the page's lifetime and is checked at the end, after the page has been
    // popped.
    QFuture<void> closed = launcher.launchSet(window.root, set);
    auto* screen = window.top()->findChild<TrainingSetScreen*>("training-set-screen");
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->set(), set);

    const auto firstOf = [&set](TrainingSetItemKind kind) {
        return *std::find_if(set.items.begin(), set.items.end(),
                             [kind](const auto& i) { return i.kind == kind; });
    };
    // The drill card: the drill screen on the sound over the language's catalogue.
    QTest::mouseClick(
        screen->findChild<QWidget*>("training-set-item-" + firstOf(TrainingSetItemKind::phonemeDrill).id),
        Qt::LeftButton);
    // The card's drill is waited for by spinning the event loop, unlike the script card below,
    // whose item already carries its script and is read within the click.
    ASSERT_TRUE(spinUntil([&] { return drillScreens.size() == 1; }));
    EXPECT_EQ(drillScreens[0], std::make_tuple(QString("ɪ"), QStringList{"ɪ"}, QString("en-US")));
    // The script card: read on the capture screen.
    const TrainingSetItem script = firstOf(TrainingSetItemKind::scriptReading);
    QTest::mouseClick(screen->findChild<QWidget*>("training-set-item-" + script.id), Qt::LeftButton);
    EXPECT_EQ(read, QStringList{script.script->script.id});
    // The pair card: the minimal-pair screen, whose contrast button opens the drill on the contrast.
    const TrainingSetItem pair = firstOf(TrainingSetItemKind::minimalPair);
    QTest::mouseClick(screen->findChild<QWidget*>("training-set-item-" + pair.id), Qt::LeftButton);
    // Two pages: the set screen stays beneath the pair screen that its card opened.
    ASSERT_TRUE(spinUntil([&] { return window.nav->pageCount() == 2; }));
    auto* pairs = window.top()->findChild<MinimalPairPracticeScreen*>("minimal-pair-screen");
    ASSERT_TRUE(pairs);
    QTest::mouseClick(pairs->findChild<QWidget*>("minimal-pair-train"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return drillScreens.size() == 2; }));
    // The contrast's first sound is the target and the whole contrast is the queue, where the
    // drill card queued its single sound.
    EXPECT_EQ(std::get<0>(drillScreens[1]), pair.pairSet->contrast.first());
    EXPECT_EQ(std::get<1>(drillScreens[1]), pair.pairSet->contrast);
    EXPECT_EQ(std::get<2>(drillScreens[1]), "en-US");

    window.nav->pop();
    // Called for its wait: the first pop's fade ends before the set page is popped too.
    window.top();
    window.nav->pop();
    ASSERT_TRUE(spinUntil([&] { return closed.isFinished(); }));
}

TEST_F(PracticeLauncherTest, MinimalPairsOpenTheSetHoldingEveryFocusSound) {
    PracticeWindow window(learner.store.get());
    const PracticeLauncher launcher(env());
    const MinimalPairCatalog catalogue = settled(MinimalPairRepository("en-US").load());
    // Gives a value if the pair screen came up and nullopt if not; the checks below use nothing
    // but that difference.
    const auto opened = [&](const QStringList& focus) -> std::optional<QStringList> {
        (void)launcher.launchMinimalPairs(window.root, focus, "en-US");
        // The screen opens, or the launcher says why not (a notice that goes again after a while).
        if (!spinUntil([&] { return window.nav->pageCount() == 1 || !notice(window.root).isEmpty(); }) ||
            window.nav->pageCount() != 1)
            return std::nullopt;
        auto* screen = window.top()->findChild<MinimalPairPracticeScreen*>("minimal-pair-screen");
        const QString footer =
            screen ? screen->findChild<QWidget*>("minimal-pair-footer")->accessibleName() : "";
        // The page has to be gone before the next call, or its wait for a count of 1 would be met
        // by this old page.
        window.nav->pop();
        spinUntil([&] { return window.nav->pageCount() == 0; });
        return screen ? std::optional(QStringList{footer}) : std::nullopt;
    };
    // Of the sets holding ɪ, the first whose contrast holds i as well.
    const QList<MinimalPairSet> withIh = catalogue.setsForFocusSounds({"ɪ", "i"});
    ASSERT_FALSE(withIh.isEmpty());
    EXPECT_TRUE(opened({"ɪ", "i"}));
    EXPECT_TRUE(opened({})) << "no focus: the first set";
    // Comes last because its notice stays up for a while. A later call would take that visible
    // notice for its own refusal and stop waiting too early.
    EXPECT_FALSE(opened({"ʘ"})) << "no set for the sound";
    EXPECT_EQ(notice(window.root), kNothing);
}

// A path step whose kind cannot run practises its targets where the language's bank holds them;
// otherwise it answers `unavailable` at once and shows nothing, for the caller to say why.
TEST_F(PracticeLauncherTest, APathStepWhoseKindCannotRunFallsBackOnItsTargets) {
    PracticeWindow window(learner.store.get());
    const PracticeLauncher launcher(env());
    // One row holds a step and all that may follow from it; drilled and pairs are separate because
    // a step can lead to a drill, to a page or to neither.
    struct Case {
        std::optional<QString> kindId;
        PathStepPractice step;
        QStringList targets;
        std::optional<QStringList> drilled;  // none: no sound drill
        bool pairs;                          // the pair screen opens
        ExerciseOutcome outcome;
    };
    using O = ExerciseOutcome;
    // A known kind outranks the step: "sound.perception" drills ʒ although the step says reading,
    // and "read.warmup" is unavailable although the step says sounds. An unknown kind or none
    // leaves the choice to the step. Opening the pair screen reports no result, hence unreported.
    const std::vector<Case> cases{
        {QString("sound.perception"),
         PathStepPractice::reading,
         {"ʒ", "ʃ"},
         QStringList{"ʒ"},
         false,
         O::completed},
        {QString("length.contrast"), PathStepPractice::minimalPairs, {}, std::nullopt, false, O::unavailable},
        {QString("read.warmup"), PathStepPractice::sounds, {"ʒ"}, std::nullopt, false, O::unavailable},
        {QString("some.other.kind"), PathStepPractice::sounds, {"ʃ"}, QStringList{"ʃ"}, false, O::completed},
        {std::nullopt, PathStepPractice::minimalPairs, {"ɪ", "i"}, std::nullopt, true, O::unreported},
        {std::nullopt, PathStepPractice::reading, {"ɪ"}, std::nullopt, false, O::unavailable},
        // Banks without the target: the drill holds no /ʘ/, and only the first target is drilled.
        {QString("sound.perception"),
         PathStepPractice::sounds,
         {"ʘ", "ʃ"},
         std::nullopt,
         false,
         O::unavailable},
        {std::nullopt, PathStepPractice::minimalPairs, {"ʘ"}, std::nullopt, false, O::unavailable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kindId.value_or("(no kind)").toStdString() + " " + c.targets.join(' ').toStdString());
        drilled.clear();
        // Clears what an earlier row may have shown, so the empty-notice check at the end speaks
        // for this row alone.
        TvSnackBar::hideIn(window.root);
        const OutcomeFuture opened =
            launcher.launchPathStepFallback(window.root, c.kindId, c.step, c.targets, "en-US");
        // Checked before anything spins the event loop, so an answer that arrives later would fail
        // here.
        if (c.outcome == O::unavailable) EXPECT_TRUE(opened.isFinished()) << "at once";
        if (c.drilled) {
            ASSERT_EQ(drilled.size(), 1u);
            EXPECT_EQ(drilled.front().sounds, *c.drilled);
        } else {
            EXPECT_TRUE(drilled.empty());
        }
        if (c.pairs) {
            ASSERT_TRUE(spinUntil([&] { return window.nav->pageCount() == 1; }, 3000));
            EXPECT_TRUE(window.top()->findChild<MinimalPairPracticeScreen*>("minimal-pair-screen"));
            // Popped before the outcome is awaited, so the wait below cannot hang on a page that
            // is still open.
            window.nav->pop();
            spinUntil([&] { return window.nav->pageCount() == 0; });
        }
        EXPECT_EQ(settled(opened), c.outcome);
        if (c.outcome == O::unavailable) EXPECT_EQ(notice(window.root), QString());
    }
}

}  // namespace
}  // namespace tarvello::app
