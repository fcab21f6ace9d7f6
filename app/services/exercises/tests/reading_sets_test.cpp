// The mixed checkpoint and the tongue-twister sets cut from built-in scripts.
#include <gtest/gtest.h>

#include "services/exercises/reading_sets.hpp"

namespace tarvello::app {
namespace {

BundledScript twister(const QString& id, const QString& text, QMap<QString, int> hits,
                      const QString& level = QStringLiteral("A1")) {
    BundledScript s(Script(id, text, id), QStringLiteral("fr-FR"));
    s.type = QStringLiteral("twister");
    s.exerciseSafe = true;
    s.level = level;
    s.phonemeHits = std::move(hits);
    return s;
}

BundledScript passage(const QString& id, const QString& level, const QString& text) {
    BundledScript s(Script(id, text, id), QStringLiteral("fr-FR"));
    s.level = level;
    return s;
}

SentenceDrillSet phrasesOf(int n) {
    SentenceDrillSet set;
    for (int i = 0; i < n; ++i) {
        SentenceDrillItem item;
        item.id = QStringLiteral("p%1").arg(i);
        item.text = QStringLiteral("Phrase %1.").arg(i);
        set.items << item;
    }
    return set;
}

QString linesText(int n, const QString& stem = QStringLiteral("Ligne")) {
    QStringList s;
    for (int i = 0; i < n; ++i) s << QStringLiteral("%1 numéro %2.").arg(stem).arg(i);
    return s.join(QLatin1Char(' '));
}

QString kindsOf(const SentenceDrillSet& set) {
    QString k;
    for (const SentenceDrillItem& item : set.items) k += item.id.startsWith(QLatin1Char('p')) ? 'P' : 'L';
    return k;
}

TEST(CheckpointSet, InterleavesPhrasesWithLinesOfTheLevel) {
    const QList<BundledScript> scripts{passage("lines", "B1", linesText(20))};
    const struct {
        int phrases, count;
        QString kinds;
    } cases[] = {
        {6, 12, "PLPLPLPLPLPL"},
        {2, 12, "PLPLLLLLLLLL"},
        {6, 40, "PLPLPLPLPLPL" + QString(QLatin1Char('L')).repeated(14)},
    };
    for (const auto& c : cases) {
        const auto set = buildCheckpointSet(c.count, "fr-FR", "B1", phrasesOf(c.phrases), scripts, 0);
        ASSERT_TRUE(set) << c.phrases;
        EXPECT_EQ(kindsOf(*set), c.kinds) << c.phrases << " " << c.count;
    }
    // The seed starts each list further on and wraps round.
    const auto seeded = buildCheckpointSet(4, "fr-FR", "B1", phrasesOf(6), scripts, 7);
    ASSERT_TRUE(seeded);
    EXPECT_EQ(seeded->items[0].id, "p1");
    EXPECT_EQ(seeded->items[1].id, "lines-cp-7");
    EXPECT_EQ(seeded->items[2].id, "p2");
    const auto wrapped = buildCheckpointSet(12, "fr-FR", "B1", phrasesOf(6), scripts, 5);
    EXPECT_EQ(wrapped->items[2].id, "p0");
}

TEST(CheckpointSet, IsUnavailableWithoutEitherKindOrBelowTwoItems) {
    const QList<BundledScript> scripts{passage("a2", "A2", linesText(5)), passage("low", "b1", linesText(5)),
                                       twister("t", "Lignes lisses.", {{"l", 3}}, "B1")};
    EXPECT_FALSE(buildCheckpointSet(12, "fr-FR", "A2", std::nullopt, scripts, 0));
    EXPECT_FALSE(
        buildCheckpointSet(12, "fr-FR", "B1", phrasesOf(6), {twister("t", "Lignes.", {{"l", 3}}, "B1")}, 0));
    EXPECT_FALSE(buildCheckpointSet(1, "fr-FR", "A2", phrasesOf(6), scripts, 0));
    EXPECT_TRUE(buildCheckpointSet(2, "fr-FR", "A2", phrasesOf(6), scripts, 0));
}

// A level without passages of its own takes the nearest level's, below first, as today's passage
// does; no level at all on the ladder takes every passage.
TEST(CheckpointSet, ALevelWithoutPassagesTakesTheNearestLevelsLines) {
    const QList<BundledScript> scripts{passage("b2", "B2", linesText(3)), passage("a1", "A1", linesText(3)),
                                       twister("t", "Lignes lisses.", {{"l", 3}}, "B1")};
    const struct {
        const char* level;
        const char* source;
    } cases[] = {{"A1", "a1"}, {"A2", "a1"}, {"B1", "b2"}, {"C1", "b2"}};
    for (const auto& c : cases) {
        const auto set = buildCheckpointSet(4, "pt-BR", c.level, phrasesOf(2), scripts, 0);
        ASSERT_TRUE(set) << c.level;
        for (const SentenceDrillItem& item : set->items)
            if (!item.id.startsWith(QLatin1Char('p')))
                EXPECT_TRUE(item.id.startsWith(QLatin1String(c.source)))
                    << c.level << " " << item.id.toStdString();
    }
    const auto unlevelled =
        buildCheckpointSet(4, "pt-BR", "B1", phrasesOf(2), {passage("x", "b1", linesText(3))}, 0);
    ASSERT_TRUE(unlevelled);
    EXPECT_EQ(kindsOf(*unlevelled), "PLPL");
}

TEST(CheckpointSet, ASentenceInTwoScriptsAppearsOnceWithItsFirstId) {
    const QList<BundledScript> scripts{passage("first", "B1", "Bonjour à tous. Il fait beau."),
                                       passage("second", "B1", "Nous partons. IL FAIT BEAU.")};
    const auto set = buildCheckpointSet(12, "fr-FR", "B1", phrasesOf(1), scripts, 0);
    ASSERT_TRUE(set);
    QStringList ids;
    for (const SentenceDrillItem& item : set->items) ids << item.id;
    EXPECT_EQ(ids, (QStringList{"p0", "first-cp-0", "first-cp-1", "second-cp-0"}));
    EXPECT_TRUE(set->items[1].ipa.isEmpty());
    EXPECT_TRUE(set->promptMetadata.characterName.isEmpty());
}

TEST(TwisterCoverage, CountsTheSoundsATwisterRepeats) {
    const QString thirteen =
        QStringLiteral("un deux trois quatre cinq six sept huit neuf dix onze douze treize");
    const QList<BundledScript> scripts{
        twister("a", "Six saucissons secs.", {{"s", 5}, {"ʃ", 2}}, " b1 "),
        twister("dup", "six saucissons SECS.", {{"s", 5}}),
        twister("long", thirteen, {{"t", 6}}),
        twister("once", "Un seul.", {{"l", 1}}),
        twister("even", "Rouge roue.", {{"ʁ", 4}, {"u", 2}}, "C2"),
        twister("again", "Roule, roue rouge.", {{"ʁ", 4}}, "A2"),
        [] {
            BundledScript draft = twister("draft", "Ta tante.", {{"t", 4}});
            draft.status = QStringLiteral("draft");
            return draft;
        }(),
        [] {
            BundledScript unsafe = twister("unsafe", "Ta tante.", {{"t", 4}});
            unsafe.exerciseSafe = false;
            return unsafe;
        }(),
    };
    const TwisterCoverage coverage = twisterCoverage(scripts);
    // Hits 5 and 2: the threshold is 3, so only the first sound is covered.
    EXPECT_EQ(coverage.counts.value("s"), (QMap<QString, int>{{"B1", 1}}));
    EXPECT_FALSE(coverage.counts.contains("ʃ"));
    EXPECT_FALSE(coverage.counts.contains("t"));
    EXPECT_FALSE(coverage.counts.contains("l"));
    EXPECT_EQ(coverage.counts.value("ʁ"), (QMap<QString, int>{{"A2", 1}, {"C2", 1}}));
    EXPECT_EQ(coverage.counts.value("u"), (QMap<QString, int>{{"C2", 1}}));
    EXPECT_EQ(coverage.soundsFor(), (QStringList{"ʁ", "s", "u"}));
    // A set needs two lines: the sounds two twisters cover.
    EXPECT_EQ(coverage.soundsFor(kMinTwisterSetLines), QStringList{"ʁ"});
    EXPECT_EQ(coverage.levelsFor("s", 3), (QStringList{"A1", "A2", "B1", "B2", "C1"}));
    EXPECT_TRUE(coverage.levelsFor("s", 0).isEmpty());
    EXPECT_TRUE(coverage.levelsFor("t", 3).isEmpty());
    EXPECT_TRUE(twisterCoverage({}).isEmpty());
}

TEST(TwisterSet, DrawsFromTheEasiestAndOrdersByEase) {
    QList<BundledScript> scripts;
    // Ten candidates of rising difficulty: level first, then words.
    const QStringList levels{"A1", "A1", "A2", "A2", "B1", "B1", "B2", "C1", "C2", "zz"};
    for (int i = 0; i < 10; ++i)
        scripts << twister(QStringLiteral("t%1").arg(i), QStringLiteral("Sa sœur %1 sait.").arg(i),
                           {{"s", 3}}, levels[i]);
    QSet<QString> drawn;
    for (qint64 seed = 0; seed < 40; ++seed) {
        const auto set = buildTwisterSet(3, {" s ", "s", ""}, "fr-FR", "B1", scripts, seed);
        ASSERT_TRUE(set);
        ASSERT_EQ(set->items.size(), 3);
        for (const SentenceDrillItem& item : set->items) drawn.insert(item.text);
        // Taken items are ordered by ease again and numbered by position.
        EXPECT_TRUE(set->items[0].id.endsWith("-twister-0"));
        QStringList ids;
        for (const SentenceDrillItem& item : set->items) ids << item.id.section('-', 0, 0);
        QStringList sorted = ids;
        sorted.sort();
        EXPECT_EQ(ids, sorted) << seed;
    }
    EXPECT_EQ(drawn.size(), 9);
    EXPECT_FALSE(drawn.contains("Sa sœur 9 sait."));
    // C2 is no practice level: it sorts after C1 with the unknown levels.
    const auto easiest = buildTwisterSet(9, {"s"}, "fr-FR", "B1", scripts, 0);
    QStringList order;
    for (const SentenceDrillItem& item : easiest->items) order << item.id.section('-', 0, 0);
    EXPECT_EQ(order, (QStringList{"t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8"}));
    const auto seven = buildTwisterSet(3, {"s"}, "fr-FR", "B1", scripts, 7);
    EXPECT_EQ(seven->items[0].id, "t0-twister-0");
    EXPECT_EQ(seven->items[2].id, "t8-twister-2");
    const auto byLevel = buildTwisterSet(
        2, {"s"}, "fr-FR", "B1",
        {twister("a", "Sa sœur sait.", {{"s", 3}}, "C2"), twister("b", "Sa sœur sort.", {{"s", 3}}, "C1")},
        0);
    EXPECT_EQ(byLevel->items[0].id, "b-twister-0");
}

TEST(TwisterSet, KeepsOnlyShortTwistersThatRepeatATargetSound) {
    const QString thirteen =
        QStringLiteral("un deux trois quatre cinq six sept huit neuf dix onze douze treize");
    const QList<BundledScript> scripts{
        twister("long", thirteen, {{"s", 9}}),
        twister("weak", "Sa sœur.", {{"s", 2}, {"ʁ", 6}}),
        twister("short2", "Sœur sage sait.", {{"s", 3}}, "A1"),
        twister("short", "Sa sœur sait.", {{"s", 3}}, "A1"),
        twister("hits", "Sa sœur sort.", {{"s", 4}}, "A1"),
    };
    const auto set = buildTwisterSet(5, {"s"}, "fr-FR", "B1", scripts, 0);
    ASSERT_TRUE(set);
    QStringList ids;
    for (const SentenceDrillItem& item : set->items) ids << item.id;
    // Equal words: more hits first, then the id.
    EXPECT_EQ(ids, (QStringList{"hits-twister-0", "short-twister-1", "short2-twister-2"}));
    EXPECT_FALSE(buildTwisterSet(0, {"s"}, "fr-FR", "B1", scripts, 0));
    EXPECT_FALSE(buildTwisterSet(3, {" "}, "fr-FR", "B1", scripts, 0));
    EXPECT_FALSE(buildTwisterSet(3, {"t"}, "fr-FR", "B1", scripts, 0));
}

}  // namespace
}  // namespace tarvello::app
