#include <gtest/gtest.h>

#include "settle.hpp"

#include "data/language_registry.hpp"
#include "services/exercises/training_set_launch.hpp"
#include "services/exercises/training_set_planner.hpp"

namespace tarvello::app {
namespace {

BundledScript script(const QString& id, const QString& title, QMap<QString, int> hits,
                     const QString& type = QStringLiteral("reading"), int seconds = 60) {
    BundledScript s(Script(id, "Text of " + title, title), QStringLiteral("en-US"));
    s.type = type;
    s.summary = title + " summary";
    s.phonemeHits = std::move(hits);
    s.durationSecTarget = seconds;
    return s;
}

MinimalPairSet plannerPairSet(const QString& id, const QStringList& contrast, bool withPair = true) {
    MinimalPairSet set;
    set.id = id;
    set.axis = contrast.join(" vs ");
    set.contrast = contrast;
    if (withPair) set.pairs = {{"thin", "sin", "θɪn", "sɪn"}};
    return set;
}

PhonemeAggregate missed(const char* phoneme, int count) {
    PhonemeAggregate a;
    a.phoneme = phoneme;
    a.count = count;
    return a;
}

SoundMastery mastery(std::optional<int> score) {
    SoundMastery m;
    m.score = score;
    return m;
}

// An English learner who missed θ 14 times: one θ drill, one θ/s pair set, and scripts with
// 9 and 20 θ, a diagnostic one and one without θ.
TrainingSetPlannerInput englishInput() {
    TrainingSetPlannerInput in;
    in.languageCode = "en-US";
    in.drills.language = "en-US";
    in.drills.phonemes = {{"θ", "dental", {{"d1", "Three thin thieves", "", {"θ"}, {}}}}};
    in.pairs.sets = {plannerPairSet("th-s", {"θ", "s"}), plannerPairSet("f-v", {"f", "v"})};
    in.scripts = {script("nine", "Nine", {{"θ", 9}}), script("twenty", "Twenty", {{"θ", 20}, {"s", 4}}),
                  script("diag", "Diagnostic", {{"θ", 50}}, "diagnostic"),
                  script("none", "None", {{"s", 7}})};
    in.topErrorSounds = {missed("/θ/", 14)};
    return in;
}

QStringList idsOf(const TrainingSet& set) {
    QStringList ids;
    for (const TrainingSetItem& item : set.items) ids << item.id;
    return ids;
}

class TrainingSetPlannerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { testing::settle(LanguageRegistry::ensureLoaded()); }
};

TEST_F(TrainingSetPlannerTest, RanksByWeightedHitsThenKindThenTitle) {
    const TrainingSet set = TrainingSetPlanner(englishInput()).forSelectedSound("/θ/");
    EXPECT_EQ(set.title, "Practice /θ/");
    EXPECT_EQ(set.language, "en-US");
    EXPECT_EQ(set.targetSounds, QStringList({"θ"}));
    // 20 script hits beat the drill's and the pair's weight of 14, which beat the 9; the drill
    // ranks before the pair at equal weight; a diagnostic script never takes part.
    EXPECT_EQ(idsOf(set), QStringList({"script-twenty", "drill-θ", "minimal-th-s", "script-nine"}));

    const TrainingSetItem& drill = set.items[1];
    EXPECT_EQ(drill.kind, TrainingSetItemKind::phonemeDrill);
    EXPECT_EQ(drill.title, "Drill /θ/");
    EXPECT_EQ(drill.subtitle, "Three thin thieves");
    EXPECT_EQ(drill.estimatedSeconds, 240);
    const TrainingSetItem& pair = set.items[2];
    EXPECT_EQ(pair.hits, (QList<QPair<QString, int>>{{"θ", 14}})) << "only the planned sound of the contrast";
    EXPECT_EQ(pair.targetSounds, QStringList({"θ", "s"}));
    EXPECT_EQ(pair.subtitle, "thin / sin");
    EXPECT_EQ(pair.estimatedSeconds, 180);
    ASSERT_TRUE(pair.pairSet);
    const TrainingSetItem& twenty = set.items[0];
    EXPECT_EQ(twenty.hits, (QList<QPair<QString, int>>{{"θ", 20}})) << "script counts, not weights";
    EXPECT_EQ(twenty.subtitle, "Twenty summary");
    ASSERT_TRUE(twenty.script);
    EXPECT_EQ(set.estimatedSeconds(), 60 + 240 + 180 + 60);
}

TEST_F(TrainingSetPlannerTest, WeighsASoundByErrorsElseMasteryElseOne) {
    TrainingSetPlannerInput in;
    in.topErrorSounds = {missed("s", 3), missed("/θ/", 14), missed("θ", 99)};
    in.mastery = {{"θ", mastery(10)},
                  {"ʃ", mastery(85)},
                  {"r", mastery(0)},
                  {"ŋ", mastery(100)},
                  {"z", mastery(std::nullopt)}};
    const TrainingSetPlanner planner(in);
    const std::pair<const char*, int> cases[] = {
        {"θ", 14},  // the first error entry that normalises to it, mastery aside
        {"ʃ", 15}, {"r", 100}, {"ŋ", 1}, {"z", 1}, {"ð", 1}};
    for (const auto& [sound, weight] : cases) EXPECT_EQ(planner.hitWeightFor(sound), weight) << sound;
}

TEST_F(TrainingSetPlannerTest, PlansOnlySupportedContentLanguagesAndSymbols) {
    struct Case {
        QString language, symbol, title, contentLanguage;
        bool items;
    };
    const Case cases[] = {{"de-DE", "θ", "No alpha-safe practice", "de-DE", false},
                          {"en-US", "  ", "No alpha-safe practice", "en-US", false},
                          {"en-GB", "θ", "Practice /θ/", "en-US", true},
                          {"en-US", "ʒ", "Practice /ʒ/", "en-US", false}};
    for (const Case& c : cases) {
        TrainingSetPlannerInput in = englishInput();
        in.languageCode = c.language;
        const TrainingSet set = TrainingSetPlanner(in).forSelectedSound(c.symbol);
        EXPECT_EQ(set.title, c.title) << c.language.toStdString() << c.symbol.toStdString();
        EXPECT_EQ(set.language, c.contentLanguage) << c.language.toStdString();
        EXPECT_EQ(!set.items.isEmpty(), c.items) << c.language.toStdString() << c.symbol.toStdString();
        if (set.title.startsWith("No")) {
            EXPECT_TRUE(set.targetSounds.isEmpty());
        }
    }
}

TEST_F(TrainingSetPlannerTest, KeepsTheLimitAndOrdersEqualScriptsByTitle) {
    TrainingSetPlannerInput in = englishInput();
    in.pairs.sets.clear();
    in.scripts.clear();
    for (int i = 0; i < 5; ++i)
        in.pairs.sets << plannerPairSet(QString("p%1").arg(i), {"θ", "s"}, i % 2 == 0);
    for (int i = 11; i >= 0; --i)
        in.scripts << script(QString("s%1").arg(i, 2, 10, QChar('0')),
                             QString("Script %1").arg(i, 2, 10, QChar('0')), {{"θ", 3}}, "reading", 45);
    const TrainingSet set = TrainingSetPlanner(in).forSelectedSound("θ", 8);
    ASSERT_EQ(set.items.size(), 8);
    EXPECT_EQ(idsOf(set).mid(6), QStringList({"script-s00", "script-s01"})) << "equal hits: by title";
    EXPECT_EQ(set.items[2].subtitle, "Contrast θ / s") << "a set without pairs names its contrast";
    EXPECT_EQ(set.estimatedSeconds(), 240 + 5 * 180 + 2 * 45);
}

TEST(TrainingSetLaunchTest, DrillsAndPairsRunAsExercisesAndTextsAreRead) {
    QStringList calls;
    ExerciseLaunchers launchers;
    const auto record = [&calls](const char* name) {
        return [&calls, name](QWidget*, int, const QStringList& targets, const ExerciseSpec& spec) {
            calls << QString(name) + ":" + targets.join(",") + ":" + spec.id;
            return QtFuture::makeReadyFuture(ExerciseOutcome::completed);
        };
    };
    launchers.soundDrill = record("soundDrill");
    launchers.perception = record("perception");
    QList<Script> read;
    const auto reader = [&read](const Script& s) { read << s; };

    const TrainingSet set = TrainingSetPlanner(englishInput()).forSelectedSound("θ");
    QList<ExerciseOutcome> outcomes;
    for (const TrainingSetItem& item : set.items)
        outcomes << testing::settle(launchTrainingSetItem(nullptr, item, launchers, reader));
    EXPECT_EQ(calls, QStringList({"soundDrill:θ:training-drill-θ", "perception:θ:training-minimal-th-s"}));
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0].id, "twenty");
    EXPECT_EQ(outcomes, (QList<ExerciseOutcome>{ExerciseOutcome::unreported, ExerciseOutcome::completed,
                                                ExerciseOutcome::completed, ExerciseOutcome::unreported}));

    TrainingSetItem empty;
    empty.kind = TrainingSetItemKind::pastedText;
    EXPECT_EQ(testing::settle(launchTrainingSetItem(nullptr, empty, launchers, reader)),
              ExerciseOutcome::unavailable);
}

}  // namespace
}  // namespace tarvello::app
