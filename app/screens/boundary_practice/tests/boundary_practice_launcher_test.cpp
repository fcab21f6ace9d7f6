// What a boundary launch runs: the bank of the learner's language at their level, listen
// trials only with a voice that reads written readings, and the attempts of each answer.
#include "screens/boundary_practice/boundary_practice_launcher.hpp"

#include "services/prefs/preference_store.hpp"
#include "services/settings/tests/settings_fixture.hpp"
#include "testsupport/data_home/scoped_data_home.hpp"

#include <gtest/gtest.h>

namespace tarvello::app {
namespace {

// The three-argument arg call fills all the markers in one pass. Marker 1 appears twice, so the id
// also ends the text and no two items of a bank share a sentence. afterWord 0 puts the junction
// right after "les".
QByteArray itemJson(const QString& id, const char* requirement, const char* level = "B1") {
    return QStringLiteral(
               R"({"id":"%1","text":"les amis %1","ipaLinked":"l e z a m i","ipaUnlinked":"l e a m i",)"
               R"("level":"%3","hear":{"linked":"lé zami","unlinked":"lé ami"},)"
               R"("boundary":{"afterWord":0,"consonant":"z","requirement":"%2"}})")
        .arg(id, QLatin1String(requirement), QLatin1String(level))
        .toUtf8();
}

// Four B1 items of each requirement and three of C1.
AssetLoader bankLoader() {
    // The counter runs on through both loops, giving b0 to b3 at B1 (required, forbidden,
    // optional, required) and c4 to c6 at C1, seven items with distinct ids.
    return [](const QString& path) -> QByteArray {
        // Only the French bank is served, so a plan that asked for another language's file would
        // get an exception instead of items.
        if (!path.endsWith(QLatin1String("boundary.fr-FR.json"))) throw std::runtime_error("missing");
        QByteArray items;
        int n = 0;
        for (const char* r : {"required", "forbidden", "optional", "required"}) {
            // The comma is left out before the very first item only; by the second loop the list
            // is never empty, so there it is unconditional.
            items += (n ? "," : "") + itemJson(QStringLiteral("b%1").arg(n), r);
            ++n;
        }
        for (const char* r : {"required", "required", "forbidden"}) {
            items += "," + itemJson(QStringLiteral("c%1").arg(n), r, "C1");
            ++n;
        }
        return R"({"phenomenon":"liaison","items":[)" + items + "]}";
    };
}

// Member order matters: the scoped data home is set up before the account, the preferences and the
// store, and is torn down after them. The store is declared after the preferences it was loaded
// from, so it is released first.
struct Settings {
    testsupport::ScopedDataHome dir;
    ActiveAccount account;
    CaptureLog log{[] { return std::int64_t{0}; }};
    std::unique_ptr<PreferenceStore> prefs;
    std::shared_ptr<SettingsStore> store;
    Settings() {
        prefs = std::make_unique<PreferenceStore>(ActiveAccount::preferencesPath());
        store =
            testing_support::await(SettingsStore::load(*prefs, account, testing_support::noLibrary(), log));
        // The language has to match the one file name bankLoader answers to.
        testing_support::await(store->setL2Language(QStringLiteral("fr-FR")));
    }
};

// Names piper whatever profile it is asked about, so the outcome of a plan depends on the store
// alone.
EffectiveReadingVoiceRoute piper(const ReadingVoiceProfileRoute&) {
    return {QStringLiteral("piper")};
}

int listens(const BoundarySession& s) {
    return int(std::count_if(s.trials.begin(), s.trials.end(),
                             [](const BoundaryTrial& t) { return t.kind == BoundaryTrialKind::listen; }));
}

TEST(BoundaryLauncher, ListenTrialsOnlyWithAVoiceThatReadsTheReadings) {
    // The repository keeps a loaded bank between calls. Without the reset, a bank read through
    // another test's loader could be used in place of this one.
    BoundaryBankRepository::resetCacheForTesting();
    Settings settings;
    struct Case {
        const char* name;
        SettingsStore* store;
        ReadingVoiceResolver resolve;
        bool playable;
    };
    const ReadingVoiceResolver automatic = [](const ReadingVoiceProfileRoute&) {
        return EffectiveReadingVoiceRoute::system();
    };
    const ReadingVoiceResolver throws = [](const ReadingVoiceProfileRoute&) -> EffectiveReadingVoiceRoute {
        throw std::runtime_error("no manifest");
    };
    const Case cases[] = {
        {"no store: the system mode", nullptr, piper, false},
        {"the system voice", settings.store.get(), automatic, false},
        {"supertonic", settings.store.get(),
         [](const ReadingVoiceProfileRoute&) {
             return EffectiveReadingVoiceRoute{QStringLiteral("supertonic")};
         },
         false},
        {"a failing resolver", settings.store.get(), throws, false},
        {"piper", settings.store.get(), piper, true},
        // The real manager on this machine: eSpeak NG's system voice, or no manifest at all.
        {"the platform", settings.store.get(), {}, false},
    };
    // The system mode gets a store of its own. The cases above share one store and run only in the
    // loop below, so switching the mode there would also turn the piper case silent.
    Settings system;
    testing_support::await(system.store->setReadingVoiceMode(ReadingVoiceMode::system));
    // The resolver offers piper here too, yet the mode set in the store decides and no reading is
    // playable.
    const Case chosen{"the system mode chosen", system.store.get(), piper, false};
    QList<Case> all(std::begin(cases), std::end(cases));
    all << chosen;
    for (const Case& c : all) {
        const BoundaryLaunchPlan plan = testing_support::await(planBoundaryLaunch(
            6, 11, {.settings = c.store, .assets = bankLoader(), .resolveReadingVoice = c.resolve}));
        EXPECT_EQ(plan.canPlayReadings, c.playable) << c.name;
        // The flag and the trials must agree: without a playable voice there is not a single
        // listen trial, with one there is at least one.
        if (!c.playable)
            EXPECT_EQ(listens(plan.session), 0) << c.name;
        else
            EXPECT_GT(listens(plan.session), 0) << c.name;
    }
    BoundaryBankRepository::resetCacheForTesting();
}

TEST(BoundaryLauncher, TheLevelSeedAndCountsOfAPlan) {
    BoundaryBankRepository::resetCacheForTesting();
    Settings settings;
    // Set in lower case on purpose: the plan has to come back with the level as "C1", the spelling
    // the bank uses.
    testing_support::await(settings.store->setTargetProficiencyLevel(QStringLiteral("c1")));
    const BoundaryLaunchEnv env{
        .settings = settings.store.get(), .assets = bankLoader(), .resolveReadingVoice = piper};
    const BoundaryLaunchPlan c1 = testing_support::await(planBoundaryLaunch(3, 5, env));
    EXPECT_EQ(c1.level, QStringLiteral("C1"));
    for (const auto& item : c1.session.items) EXPECT_EQ(item.level, QStringLiteral("C1"));
    // Six wanted of a level with four: the whole bank; seven items all run.
    testing_support::await(settings.store->setTargetProficiencyLevel(QStringLiteral("B1")));
    // The bank has only four B1 items, so six different ones cannot come from the learner's level
    // alone: the level is a preference and not a strict filter. The count still caps the plan,
    // leaving one of the seven out.
    const BoundaryLaunchPlan all = testing_support::await(planBoundaryLaunch(6, 5, env));
    EXPECT_EQ(all.session.items.size(), 6);
    // Same count, seed and settings; the trials are compared as lists, so their order has to
    // repeat as well.
    const BoundaryLaunchPlan again = testing_support::await(planBoundaryLaunch(6, 5, env));
    EXPECT_EQ(again.session.trials, all.session.trials) << "a seed repeats the session";
    // Count 6 over a bank of four: all four, the item count is the number of trials.
    const AssetLoader four = [](const QString&) -> QByteArray {
        return R"({"phenomenon":"liaison","items":[)" + itemJson("a", "required") + "," +
               itemJson("b", "forbidden") + "," + itemJson("c", "optional") + "," +
               itemJson("d", "required") + "]}";
    };
    // The French bank is cached by now; without this reset the four-item loader might never be
    // called.
    BoundaryBankRepository::resetCacheForTesting();
    const BoundaryLaunchPlan small =
        testing_support::await(planBoundaryLaunch(6, 1, {.assets = four, .resolveReadingVoice = piper}));
    EXPECT_EQ(small.level, QStringLiteral("B1")) << "no store";
    EXPECT_EQ(small.workspace.targetLanguage, QStringLiteral("fr-FR"));
    ASSERT_EQ(small.labels.size(), 4);
    // itemCount counts trials and not sentences: four items give seven here.
    EXPECT_EQ(small.itemCount, small.session.trials.size());
    // The terms follow the bank from a to d: two trials each for the required and forbidden items,
    // one for the optional item.
    EXPECT_EQ(small.itemCount, 2 + 2 + 1 + 2) << "no store: the system voice, no listen trials";
    BoundaryBankRepository::resetCacheForTesting();
    // A loader that throws must end in an empty session, not in an exception out of the awaited
    // plan. The reset before it keeps the cached bank from hiding the failure.
    const BoundaryLaunchPlan none = testing_support::await(planBoundaryLaunch(
        6, 1, {.assets = [](const QString&) -> QByteArray { throw std::runtime_error("x"); }}));
    EXPECT_TRUE(none.session.isEmpty());
    BoundaryBankRepository::resetCacheForTesting();
}

TEST(BoundaryLauncher, AttemptsCarryThePhaseAndTheJunctionVerdict) {
    BoundaryItem item;
    item.id = QStringLiteral("a");
    item.text = QStringLiteral("les amis");
    item.point = {0, QStringLiteral("z"), BoundaryRequirement::forbidden};
    // The session's trial list stays empty: the attempts are built from the trial or item passed
    // in.
    const BoundarySession session{QStringLiteral("liaison"), {}, {item}};
    BoundaryTrial trial;
    trial.item = item;
    trial.kind = BoundaryTrialKind::listen;
    const PracticeAttempt noticed = boundaryNoticeAttempt(session, trial, false);
    EXPECT_EQ(noticed.status, QStringLiteral("failed"));
    EXPECT_EQ(noticed.score, 0);
    // A wrong answer still counts as scored: its 0 is a real result, unlike the missing score of
    // an unclear take below.
    EXPECT_TRUE(noticed.scored);
    EXPECT_EQ(noticed.payload.at("phase"), "notice");
    EXPECT_EQ(noticed.payload.at("trial"), "listen");
    EXPECT_EQ(noticed.payload.at("requirement"), "forbidden");
    EXPECT_EQ(noticed.payload.at("evidence"), "perception");
    SentenceScore score;
    score.overallScore = 72;
    score.scoredWordCount = 1;
    score.promptWordCount = 2;
    score.durationMs = 1400;
    // The item forbids the link, so the unlinked reading is the correct one. The 72 survives a
    // wrong junction, where only passed turns false; an unclear reading drops the score altogether
    // although the take itself has one.
    const struct {
        BoundaryPairEvaluation evaluation;
        const char* status;
        std::optional<int> score;
        bool scored, passed;
    } cases[] = {
        {{BoundaryReadingMatch::unlinked, BoundaryPairStatus::correct}, "correct", 72, true, true},
        {{BoundaryReadingMatch::linked, BoundaryPairStatus::incorrect}, "incorrect", 72, true, false},
        {{BoundaryReadingMatch::unclear, BoundaryPairStatus::unscored},
         "unscored",
         std::nullopt,
         false,
         false},
    };
    for (const auto& c : cases) {
        const PracticeAttempt said = boundarySaidAttempt(session, item, score, c.evaluation);
        EXPECT_EQ(said.status, QLatin1String(c.status));
        EXPECT_EQ(said.score, c.score) << c.status;
        EXPECT_EQ(said.scored, c.scored) << c.status;
        EXPECT_EQ(said.passed, c.passed) << c.status;
        // Even a take whose junction could not be judged counts as an attempt.
        EXPECT_TRUE(said.counted) << c.status;
        EXPECT_EQ(said.spokenMs, 1400);
        EXPECT_EQ(said.payload.at("phase"), "say");
        EXPECT_EQ(said.payload.at("boundary_status"), c.status);
        // One scored word of two in the prompt gives 0.5, whatever the verdict on the junction.
        EXPECT_DOUBLE_EQ(said.payload.at("coverage").get<double>(), 0.5);
    }
}

}  // namespace
}  // namespace tarvello::app
