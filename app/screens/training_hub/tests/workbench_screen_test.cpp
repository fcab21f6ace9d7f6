// The workbench over the shipped English practice material: the target chosen unasked, the
// matches and their header, the basket's drill set, the minutes, the two layouts, and what a
// workspace switch and a library change keep; the input also read from a real database file.

#include "screens/training_hub/workbench_screen.hpp"

#include <QAbstractButton>
#include <QLabel>

#include "data/content/drill_content.hpp"
#include "data/content/minimal_pairs.hpp"
#include "data/prosody/scripts/bundled_script.hpp"
#include "screens/training_hub/tests/hub_test_support.hpp"
#include "widgets/tv_button.hpp"

namespace tarvello::app::testing {
namespace {

QString labelText(QWidget* root, const QString& name) {
    auto* l = named<QLabel>(root, name);
    return l ? l->text() : QStringLiteral("<none>");
}

PhonemeAggregate slip(const char* phoneme, std::int64_t count, PhonemeFamily family) {
    PhonemeAggregate a;
    a.phoneme = phoneme;
    a.count = count;
    a.family = family;
    return a;
}

const TrainingSetPlannerInput& shippedEnglish() {
    static const TrainingSetPlannerInput input = [] {
        TrainingSetPlannerInput in;
        in.languageCode = QStringLiteral("en-US");
        in.drills = awaitDone(DrillContentRepository(QStringLiteral("en-US")).load());
        in.pairs = awaitDone(MinimalPairRepository(QStringLiteral("en-US")).load());
        in.scripts = awaitDone(ScriptRepository::loadForLanguage(QStringLiteral("en-US")));
        return in;
    }();
    return input;
}

TrainingSetPlannerInput withSlips() {
    TrainingSetPlannerInput in = shippedEnglish();
    in.topErrorSounds = {slip("θ", 5, PhonemeFamily::dentalFricatives),
                         slip("s", 3, PhonemeFamily::sibilants), slip("ɹ", 2, PhonemeFamily::rRhoticVowels)};
    return in;
}

struct Bench : StoreAccount {
    TrainingSetPlannerInput input = withSlips();
    int loads = 0;
    // What the practice launcher was asked to drill: the sounds, the count, whether to ask first.
    struct Drill {
        QStringList sounds;
        int count = 0;
        bool askPlan = true;
    };
    QList<Drill> drilled;
    Notifier<std::int64_t> revision{0};
    Bench() { store->l2Language.set(QStringLiteral("en-US")); }
    WorkbenchScreen::Env env() {
        return {.settings = store.get(),
                .loadInput =
                    [this](const ActiveWorkspace&) {
                        ++loads;
                        return QtFuture::makeReadyFuture(input);
                    },
                .launcher = PracticeLauncher(
                    {.drillSounds =
                         [this](QWidget*, int count, const QStringList& sounds, bool askPlan) {
                             drilled.append({sounds, count, askPlan});
                             return QtFuture::makeReadyFuture(ExerciseOutcome::completed);
                         }}),
                .libraryRevision = &revision};
    }
};

WorkbenchScreen* open(Bench& bench, ShellWindow& window) {
    auto* screen = window.hold(new WorkbenchScreen(bench.env(), &window));
    spinUntil([&] { return screen->stage() != WorkbenchScreen::Stage::loading; });
    settle();
    return screen;
}

TEST(Workbench, TheTopSlipIsTheTargetUnaskedAndItsMaterialIsMatched) {
    Bench bench;
    ShellWindow window({1280, 900});
    WorkbenchScreen* screen = open(bench, window);
    ASSERT_EQ(screen->stage(), WorkbenchScreen::Stage::ready);
    EXPECT_EQ(screen->targetSound(), QString::fromUtf8("θ"));
    EXPECT_TRUE(named(screen, QString::fromUtf8("workbench-sound-θ"))->property("target").toBool());
    EXPECT_FALSE(named(screen, QStringLiteral("workbench-sound-s"))->property("target").toBool());
    EXPECT_EQ(labelText(screen, "workbench-matches-title"), QString::fromUtf8("MATCHING /θ/"));
    EXPECT_EQ(labelText(screen, "workbench-errors-summary"), QStringLiteral("10 total"));
    const auto matches = screen->matchesSet();
    ASSERT_TRUE(matches);
    EXPECT_FALSE(matches->items.isEmpty());
    EXPECT_EQ(labelText(screen, "workbench-matches-summary"),
              QStringLiteral("%1 items").arg(matches->items.size()));
    saveHubGallery(window, QStringLiteral("workbench-light-1280"));

    // Tapping s moves the highlight and the matches; a library change keeps it.
    QTest::mouseClick(named(screen, QStringLiteral("workbench-sound-s")), Qt::LeftButton);
    settle();
    EXPECT_EQ(screen->targetSound(), QStringLiteral("s"));
    EXPECT_EQ(labelText(screen, "workbench-matches-title"), QStringLiteral("MATCHING /s/"));
    const int loads = bench.loads;
    bench.revision.set(1);
    spinUntil([&] { return screen->stage() == WorkbenchScreen::Stage::ready; });
    EXPECT_EQ(bench.loads, loads + 1);
    EXPECT_EQ(screen->targetSound(), QStringLiteral("s"));
}

TEST(Workbench, TwoSoundsInTheBasketMakeTheDrillSetAndStartIt) {
    Bench bench;
    ShellWindow window({1280, 900});
    WorkbenchScreen* screen = open(bench, window);
    QTest::mouseClick(named<QAbstractButton>(screen, QString::fromUtf8("workbench-toggle-θ")),
                      Qt::LeftButton);
    settle();
    QTest::mouseClick(named<QAbstractButton>(screen, QStringLiteral("workbench-toggle-s")), Qt::LeftButton);
    settle();
    EXPECT_EQ(screen->basket(), (QStringList{QString::fromUtf8("θ"), QStringLiteral("s")}));
    const auto set = screen->drillSet();
    ASSERT_TRUE(set);
    EXPECT_EQ(set->title, QStringLiteral("Workbench drill set"));
    EXPECT_EQ(set->targetSounds, (QStringList{QString::fromUtf8("θ"), QStringLiteral("s")}));
    // Up to three items of θ, then up to three of s.
    TrainingSetPlanner planner(bench.input);
    QList<TrainingSetItem> expected = planner.forSelectedSound(QString::fromUtf8("θ")).items.mid(0, 3);
    expected += planner.forSelectedSound(QStringLiteral("s")).items.mid(0, 3);
    EXPECT_EQ(set->items, expected);
    EXPECT_EQ(labelText(screen, "workbench-drill-set-summary"),
              QStringLiteral("%1 min").arg(workbenchMinutes(set->estimatedSeconds())));
    saveHubGallery(window, QStringLiteral("workbench-basket-light-1280"));

    auto* start = named<TvButton>(screen, QStringLiteral("workbench-start-drill"));
    ASSERT_NE(start, nullptr);
    QTest::mouseClick(start, Qt::LeftButton);
    // A sound drill over the basket's sounds, of the kind's usual length, without a plan dialog.
    ASSERT_EQ(bench.drilled.size(), 1);
    EXPECT_EQ(bench.drilled.front().sounds, (QStringList{QString::fromUtf8("θ"), QStringLiteral("s")}));
    EXPECT_EQ(bench.drilled.front().count, soundDrillCount());
    EXPECT_FALSE(bench.drilled.front().askPlan);
    // The header's action starts the same set.
    QTest::mouseClick(named<TvButton>(screen, QStringLiteral("workbench-run-drill-set")), Qt::LeftButton);
    ASSERT_EQ(bench.drilled.size(), 2);
    EXPECT_EQ(bench.drilled.back().sounds, bench.drilled.front().sounds);

    // Emptying the basket returns to the target's matches.
    QTest::mouseClick(named<QAbstractButton>(screen, QString::fromUtf8("workbench-toggle-θ")),
                      Qt::LeftButton);
    settle();
    QTest::mouseClick(named<QAbstractButton>(screen, QStringLiteral("workbench-toggle-s")), Qt::LeftButton);
    settle();
    EXPECT_EQ(screen->drillSet(), screen->matchesSet());

    // A workspace switch clears basket and selection.
    screen->toggle(QStringLiteral("s"));
    screen->select(QStringLiteral("s"));
    bench.store->l2Language.set(QStringLiteral("fr-FR"));
    spinUntil([&] { return screen->stage() == WorkbenchScreen::Stage::ready; });
    EXPECT_TRUE(screen->basket().isEmpty());
    EXPECT_EQ(screen->targetSound(), QString::fromUtf8("θ"));
    EXPECT_EQ(screen->workspace().l2Code, QStringLiteral("fr-FR"));
}

TEST(Workbench, PanelsStackBelow1080AndSitSideBySideFrom1080) {
    Bench bench;
    struct Case {
        int width;
        const char* layout;
    };
    for (const Case& c : {Case{1079, "workbench-stacked"}, Case{1080, "workbench-wide"}}) {
        ShellWindow window({c.width, 900});
        WorkbenchScreen* screen = open(bench, window);
        EXPECT_NE(named(screen, QString::fromLatin1(c.layout)), nullptr) << c.width;
        saveHubGallery(window, QStringLiteral("workbench-light-%1").arg(c.width));
    }
}

TEST(Workbench, WithoutSlipsTheStarterSoundsAndWithoutInputTheNotice) {
    Bench bench;
    bench.input = shippedEnglish();
    {
        ShellWindow window({1280, 900}, tokens::Brightness::dark);
        WorkbenchScreen* screen = open(bench, window);
        ASSERT_FALSE(bench.input.drills.phonemes.isEmpty());
        EXPECT_EQ(screen->targetSound(), bench.input.drills.phonemes.front().symbol);
        int sentences = 0;
        for (int i = 0; i < bench.input.drills.phonemes.size() && i < 5; ++i)
            sentences += static_cast<int>(bench.input.drills.phonemes[i].sentences.size());
        EXPECT_EQ(labelText(screen, "workbench-errors-summary"), QStringLiteral("%1 total").arg(sentences));
        saveHubGallery(window, QStringLiteral("workbench-starter-dark-1280"));
    }
    // A failed load: the notice, and the header's action disabled.
    Bench failing;
    ShellWindow window({1280, 900});
    WorkbenchScreen::Env env = failing.env();
    env.loadInput = [](const ActiveWorkspace&) {
        return QtFuture::makeExceptionalFuture<TrainingSetPlannerInput>(
            std::make_exception_ptr(std::runtime_error("no content")));
    };
    auto* screen = window.hold(new WorkbenchScreen(env, &window));
    ASSERT_TRUE(spinUntil([&] { return screen->stage() == WorkbenchScreen::Stage::unavailable; }));
    settle();
    EXPECT_EQ(labelText(screen, "workbench-unavailable"),
              QStringLiteral("Practice material is unavailable for this language."));
    EXPECT_FALSE(named<TvButton>(screen, QStringLiteral("workbench-run-drill-set"))->config().onPressed);
}

TEST(Workbench, MinutesRoundUpWithinZeroAnd99) {
    struct Case {
        int seconds, minutes;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{60, 1}, Case{61, 2}, Case{5940, 99}, Case{100000, 99}})
        EXPECT_EQ(workbenchMinutes(c.seconds), c.minutes) << c.seconds;
}

TEST(Workbench, ReadsTheWorkspacesSlipsFromTheLearnerDatabase) {
    Bench bench;
    {
        auto library = await(ErrorLibrary::open(bench.account, NotationServices{}));
        engine::AccentMarker marker;
        marker.word = "think";
        marker.expectedIpa = "θɪŋk";
        marker.actualIpa = "sɪŋk";
        marker.editDistance = 1;
        PersistedCaptureContext context;
        context.l2Code = "en-US";
        context.workspaceId = ActiveWorkspace::fromSettings(*bench.store).id.toStdString();
        for (int i = 0; i < 2; ++i)
            (void)await(
                library->addAccentMarkers({marker}, QDateTime::currentDateTimeUtc(), std::nullopt, context));
        await(library->close());
    }
    ShellWindow window({1280, 900});
    WorkbenchScreen::Env env = bench.env();
    env.loadInput = [&bench](const ActiveWorkspace& workspace) {
        return loadTrainingSetPlannerInput(
            [&bench] { return ErrorLibrary::open(bench.account, NotationServices{}); }, workspace);
    };
    auto* screen = window.hold(new WorkbenchScreen(env, &window));
    ASSERT_TRUE(spinUntil([&] { return screen->stage() != WorkbenchScreen::Stage::loading; }));
    settle();
    ASSERT_EQ(screen->stage(), WorkbenchScreen::Stage::ready);
    EXPECT_EQ(screen->targetSound(), QString::fromUtf8("θ"));
    EXPECT_NE(named(screen, QString::fromUtf8("workbench-sound-θ")), nullptr);
}

}  // namespace
}  // namespace tarvello::app::testing
