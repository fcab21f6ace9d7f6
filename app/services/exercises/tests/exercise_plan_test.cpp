#include <QCoreApplication>

#include <gtest/gtest.h>

#include "services/exercises/exercise_plan.hpp"

namespace tarvello::app {
namespace {

ExerciseKind kindWith(int total, int per) {
    ExerciseKind kind = *exerciseKindById("sound.drill");
    kind.itemsTotal = total;
    kind.itemsPerSession = per;
    return kind;
}

TEST(SessionPlanning, SessionsSplitTheStepsItemsWithSeedsOfTheirOwnIds) {
    const struct {
        int total, per;
        QList<int> counts, offsets;
    } cases[] = {
        {10, 4, {4, 4, 2}, {0, 4, 8}},
        {16, 8, {8, 8}, {0, 8}},
        {3, 5, {3}, {0}},
        {1, 1, {1}, {0}},
    };
    for (const auto& c : cases) {
        const QList<ExerciseSpec> exercises = planSessions(kindWith(c.total, c.per), "B1", "step", {"θ"});
        ASSERT_EQ(exercises.size(), c.counts.size()) << c.total << "/" << c.per;
        for (int i = 0; i < exercises.size(); ++i) {
            const ExerciseSpec& s = exercises[i];
            EXPECT_EQ(s.id, QStringLiteral("step-s%1").arg(i + 1));
            EXPECT_EQ(s.itemCount, c.counts[i]);
            EXPECT_EQ(s.itemOffset, c.offsets[i]);
            EXPECT_EQ(s.sessionIndex, i);
            EXPECT_EQ(s.sessionCount, exercises.size());
            EXPECT_EQ(s.contentSeed, contentSeedFor(s.id));
            EXPECT_EQ(s.levelBand, "B1");
            EXPECT_EQ(s.targetPhonemes, QStringList{"θ"});
        }
    }
    // A kind without item counts still gets one seeded session, the launcher's default count.
    const QList<ExerciseSpec> open = planSessions(kindWith(0, 4), std::nullopt, "x", {});
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0].id, "x-s1");
    EXPECT_EQ(open[0].itemCount, 0);
    EXPECT_EQ(open[0].contentSeed, contentSeedFor("x-s1"));
}

TEST(SessionPlanning, TheTableDividesEvenlyAndUnknownKindsGetOneUnseededExercise) {
    for (const ExerciseKind& kind : exerciseKinds()) {
        const QList<ExerciseSpec> exercises = planSessions(kind, std::nullopt, "b", {});
        int sum = 0;
        for (const ExerciseSpec& s : exercises) {
            EXPECT_EQ(s.itemCount, kind.itemsPerSession) << kind.id.toStdString();
            sum += s.itemCount;
        }
        EXPECT_EQ(sum, kind.itemsTotal) << kind.id.toStdString();
    }
    EXPECT_EQ(planSessionsForKindId("drill", std::nullopt, "b", {}).size(), 2)
        << "legacy ids plan as their kind";
    const QList<ExerciseSpec> unknown = planSessionsForKindId("made.up", "B2", "b", {"θ"});
    ASSERT_EQ(unknown.size(), 1);
    EXPECT_EQ(unknown[0].id, "b-s1");
    EXPECT_EQ(unknown[0].kindId, "made.up");
    EXPECT_EQ(unknown[0].itemCount, 0);
    EXPECT_FALSE(unknown[0].contentSeed);
    EXPECT_FALSE(unknown[0].levelBand);
    EXPECT_TRUE(unknown[0].targetPhonemes.isEmpty());
}

TEST(ExerciseSpecs, IdentityTextFormAndStandaloneness) {
    const QList<ExerciseSpec> drill = planSessions(*exerciseKindById("sound.drill"), std::nullopt, "c1", {});
    EXPECT_EQ(drill[1].toString(), "ExerciseSpec(c1-s2, 8 items, session 2/2)");
    ExerciseSpec other = drill[0];
    other.itemCount = 3;
    other.targetPhonemes = {"ʁ"};
    EXPECT_EQ(other, drill[0]) << "exercises are equal by id";
    EXPECT_NE(drill[0], drill[1]);

    const ExerciseSpec alone = ExerciseSpec::standalone(*exerciseKindById("phrase.chunk"));
    EXPECT_EQ(alone.id, "standalone-phrase.chunk");
    EXPECT_TRUE(alone.isStandalone());
    EXPECT_FALSE(alone.contentSeed);
    ExerciseSpec levelled = alone;
    levelled.levelBand = "A2";
    EXPECT_FALSE(levelled.isStandalone());
    ExerciseSpec aimed = alone;
    aimed.targetPhonemes = {"y"};
    EXPECT_FALSE(aimed.isStandalone());
}

TEST(ExerciseSpecs, StoredSessionsKeepTheirSliceAndRegainTheirSeed) {
    const ExerciseSpec second = planSessions(*exerciseKindById("phrase.chunk"), "B1", "fr-u1", {"y"})[1];
    const nlohmann::ordered_json stored = exerciseSpecToJson(second);
    EXPECT_EQ(stored.dump(),
              R"({"id":"fr-u1-s2","itemCount":8,"itemOffset":8,"sessionIndex":1,"sessionCount":2})");
    const ExerciseSpec read =
        exerciseSpecFromJson(nlohmann::json::parse(stored.dump()), "phrase.chunk", {"y"}, "B1");
    EXPECT_EQ(read.contentSeed, second.contentSeed);
    EXPECT_EQ(read.toString(), second.toString());
    EXPECT_EQ(read.targetPhonemes, QStringList{"y"});
    EXPECT_THROW(exerciseSpecFromJson(nlohmann::json::parse(R"({"itemCount":8})"), "phrase.chunk", {}, {}),
                 nlohmann::json::exception);
    EXPECT_THROW(
        exerciseSpecFromJson(nlohmann::json::parse(R"({"id":"x","itemCount":"8"})"), "phrase.chunk", {}, {}),
        nlohmann::json::exception);
}

TEST(ContentSeeds, FnvOverUtf16WithTheTopBitCleared) {
    EXPECT_EQ(contentSeedFor("abc"), 440920331);
    EXPECT_EQ(contentSeedFor(""), 2166136261LL);
    // Code units are XORed whole, not byte by byte.
    EXPECT_NE(contentSeedFor(QStringLiteral("θ")), contentSeedFor(QStringLiteral("\u00CE\u00B8")));
    for (const char* text : {"a", "c1-s1", "standalone-sound.drill", "ü"}) {
        const qint64 seed = contentSeedFor(QString::fromUtf8(text));
        EXPECT_GE(seed, 0);
        EXPECT_LT(seed, 2166136261LL);
    }
}

ExercisePreview previewNow(const ExercisePreviewResolver& resolver, const ExerciseSpec& exercise) {
    auto future = resolver.resolve(exercise, "fr-FR");
    while (!future.isFinished()) QCoreApplication::processEvents();
    return future.result();
}

ExerciseSpec exerciseOf(const char* kind, int count = 0) {
    ExerciseSpec exercise = ExerciseSpec::standalone(*exerciseKindById(kind));
    exercise.itemCount = count;
    return exercise;
}

TEST(ExercisePreviews, ShowThreeItemsAndCountTheRest) {
    ExercisePreviewSources sources;
    QList<int> askedCounts;
    sources.phraseSet = [&askedCounts](const ExerciseSpec& exercise, const QString&) {
        askedCounts.append(exercise.itemCount);
        QStringList items;
        for (int i = 0; i < 7; ++i) items.append(QStringLiteral("phrase %1").arg(i));
        return QtFuture::makeReadyFuture(items);
    };
    sources.perceptionSet = [](const ExerciseSpec&, const QString&) {
        return QtFuture::makeReadyFuture(QList<QStringList>{{"rue", "roue", "rue"}, {}, {" ", "vu", "vous"}});
    };
    sources.syllableSet = [](const ExerciseSpec&, const QString&) -> QFuture<QStringList> {
        throw std::runtime_error("no bank");
    };
    sources.starterSet = [](const ExerciseSpec&, const QString&) {
        return QtFuture::makeReadyFuture(QStringList{"ma"});
    };
    const ExercisePreviewResolver resolver(sources);

    const ExercisePreview phrases = previewNow(resolver, exerciseOf("phrase.chunk"));
    EXPECT_EQ(phrases,
              (ExercisePreview{ExercisePreviewShape::items, {"phrase 0", "phrase 1", "phrase 2"}, 4}));
    (void)previewNow(resolver, exerciseOf("phrase.chunk", 5));
    EXPECT_EQ(askedCounts, (QList<int>{8, 5})) << "the exercise's count, else the preview's default";

    EXPECT_EQ(previewNow(resolver, exerciseOf("sound.perception")),
              (ExercisePreview{ExercisePreviewShape::items, {"rue · roue", "vu · vous"}, 0}));
    EXPECT_EQ(previewNow(resolver, exerciseOf("sound.starter")),
              (ExercisePreview{ExercisePreviewShape::items, {"ma"}, 0}));
    EXPECT_EQ(previewNow(resolver, exerciseOf("syllable.grid")), ExercisePreview::empty());
    EXPECT_EQ(previewNow(resolver, exerciseOf("sound.drill")),
              (ExercisePreview{ExercisePreviewShape::sounds, {}, 0}));
    EXPECT_EQ(previewNow(resolver, exerciseOf("kana.chart")), ExercisePreview::empty());
    EXPECT_EQ(previewNow(ExercisePreviewResolver(), exerciseOf("phrase.chunk")), ExercisePreview::empty());
}

TEST(ExercisePreviews, ListsAndChoicesTakeTheirShape) {
    EXPECT_EQ(ExercisePreview::fromTexts({}), ExercisePreview::empty());
    EXPECT_EQ(perceptionPreviewText({"", "  "}), "");
    EXPECT_EQ(perceptionPreviewText({"a", "b", "a", "c"}), "a · b · c");
}

}  // namespace
}  // namespace tarvello::app
