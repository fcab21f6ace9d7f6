// Today's readable script, the speakable-line rule and the warm-up cut from a script.
#include <gtest/gtest.h>

#include "services/exercises/reading_scripts.hpp"

namespace tarvello::app {
namespace {

BundledScript scriptOf(const QString& id, const QString& level,
                       const QString& text = QStringLiteral("Un texte à lire."),
                       const QString& type = QStringLiteral("reading")) {
    BundledScript s(Script(id, text, id + QStringLiteral(" title")), QStringLiteral("fr-FR"));
    s.level = level;
    s.type = type;
    return s;
}

QStringList idsOf(const QList<BundledScript>& scripts) {
    QStringList ids;
    for (const BundledScript& s : scripts) ids << s.script.id;
    return ids;
}

ScriptPracticeStat readTimes(int n, qint64 atMs = 0) {
    ScriptPracticeStat s;
    s.practiceCount = n;
    if (atMs) s.lastPracticedAt = QDateTime::fromMSecsSinceEpoch(atMs, Qt::UTC);
    return s;
}

TEST(ReadingScripts, LevelLadderAlternatesBelowAndAbove) {
    const struct {
        const char* level;
        QStringList ladder;
    } cases[] = {
        {"B1", {"B1", "A2", "B2", "A1", "C1"}}, {"A1", {"A1", "A2", "B1", "B2", "C1"}},
        {"C1", {"C1", "B2", "B1", "A2", "A1"}}, {"B2", {"B2", "B1", "C1", "A2", "A1"}},
        {"b1", {"A1", "A2", "B1", "B2", "C1"}}, {"C2", {"A1", "A2", "B1", "B2", "C1"}},
    };
    for (const auto& c : cases) EXPECT_EQ(levelLadder(QString::fromUtf8(c.level)), c.ladder) << c.level;
}

TEST(ReadingScripts, PickTakesTheNearestLevelAndTheLeastRead) {
    const QList<BundledScript> scripts{
        scriptOf("twist", "B1", "Six saucissons secs.", "twister"),
        scriptOf("diag", "B1", "Un test.", "diagnostic"),
        scriptOf("blank", "B1", "   "),
        scriptOf("low", "A2"),
        scriptOf("high", "B2"),
        scriptOf("lower", "b1"),
    };
    // No usable B1 text: the rung below comes before the rung above, whatever the seed.
    for (qint64 seed : {0, 1, 7, -3}) EXPECT_EQ(pickReadableScript(scripts, "B1", seed)->script.id, "low");
    // "b1" is no rung of the ladder: only the fallback over all kept texts finds it.
    const QList<BundledScript> onlyLower{scripts[0], scripts[5]};
    EXPECT_EQ(pickReadableScript(onlyLower, "B1", 0)->script.id, "lower");
    EXPECT_FALSE(pickReadableScript({scripts[0], scripts[1], scripts[2]}, "B1", 0));
    EXPECT_FALSE(pickReadableScript({}, "B1", 0));
}

TEST(ReadingScripts, DailyRotationRunsOverTheUnreadOnly) {
    const QList<BundledScript> scripts{scriptOf("a", "B1"), scriptOf("b", "B1"), scriptOf("c", "B1")};
    const ScriptPracticeStats stats{{"a", readTimes(2, 1000)}};
    QStringList picked;
    for (qint64 seed = 20261219; seed < 20261223; ++seed)
        picked << pickReadableScript(scripts, "B1", seed, stats)->script.id;
    EXPECT_EQ(picked, (QStringList{"c", "b", "c", "b"}));
    // The same day gives the same script.
    EXPECT_EQ(pickReadableScript(scripts, "B1", 20261219, stats),
              pickReadableScript(scripts, "B1", 20261219, stats));
}

TEST(ReadingScripts, FreshnessOrdersByCountThenOldestTakeThenInput) {
    const QList<BundledScript> scripts{scriptOf("a", "B1"), scriptOf("b", "B1"), scriptOf("c", "B1"),
                                       scriptOf("d", "B1")};
    EXPECT_EQ(idsOf(sortScriptsByFreshness(scripts, {})), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(idsOf(sortScriptsByFreshness(scripts, {{"a", readTimes(1)}})),
              (QStringList{"b", "c", "d", "a"}));
    // Equal counts: the older latest take first; a missing time counts as the epoch.
    const ScriptPracticeStats stats{
        {"a", readTimes(2, 5000)}, {"b", readTimes(2, 3000)}, {"c", readTimes(2)}, {"d", readTimes(1, 9000)}};
    EXPECT_EQ(idsOf(sortScriptsByFreshness(scripts, stats)), (QStringList{"d", "c", "b", "a"}));
}

TEST(ReadingScripts, SpeakableLines) {
    const QString long161 = QString(QLatin1Char('a')).repeated(80) + QStringLiteral(" ") +
                            QString(QLatin1Char('b')).repeated(79) + QStringLiteral(".");
    ASSERT_EQ(long161.size(), 161);
    const QString long160 = long161.mid(1);
    const struct {
        const char* name;
        QString text;
        QStringList lines;
    } cases[] = {
        {"one word of 3 letters", "Oui.", {}},
        {"one word of 7 letters", "Bonjour!", {"Bonjour!"}},
        {"two short words", "Il aller.", {"Il aller."}},
        {"one word of 5 letters", "Salut.", {}},
        {"core under 4 characters", "A b.", {}},
        {"161 characters", long161, {}},
        {"160 characters", long160, {long160}},
        {"no mark at all", "  un texte sans fin  ", {"un texte sans fin"}},
        {"line breaks join sentences",
         "Il fait\nbeau. Oui. Nous partons?",
         {"Il fait beau.", "Nous partons?"}},
        {"every mark ends a sentence",
         "Une idée; deux idées… Trois idées! Quatre idées?",
         {"Une idée;", "deux idées…", "Trois idées!", "Quatre idées?"}},
        {"unspaced script", "今日は良い天気です。はい。", {"今日は良い天気です。"}},
        {"marks only", "...!?", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitIntoSpeakableLines(c.text), c.lines) << c.name;
}

QString numberedSentences(int n) {
    QStringList s;
    for (int i = 0; i < n; ++i) s << QStringLiteral("Phrase numéro %1 ici.").arg(i);
    return s.join(QLatin1Char(' '));
}

TEST(ReadingScripts, WarmupStartsWithinTheRoomTheCountLeaves) {
    const struct {
        int lines, count;
        qint64 seed;
        int start, taken;
    } cases[] = {
        {8, 3, 20261219, 20261219 % 6, 3},
        {8, 3, 0, 0, 3},
        {8, 3, -7, 1, 3},
        {5, 3, 4, 1, 3},
        {5, 5, 9, 0, 5},
        {5, 8, 9, 0, 5},
        {1, 3, 2, 0, 1},
    };
    for (const auto& c : cases) {
        const BundledScript source = scriptOf("src", "B1", numberedSentences(c.lines));
        const auto extract = warmupExtractFromScript(c.count, source, c.seed);
        ASSERT_TRUE(extract) << c.lines << " " << c.count;
        EXPECT_EQ(extract->startLine, c.start) << c.lines << " " << c.count << " " << c.seed;
        ASSERT_EQ(extract->lines.size(), c.taken);
        EXPECT_EQ(extract->lines.first(), QStringLiteral("Phrase numéro %1 ici.").arg(c.start));
    }
    EXPECT_FALSE(warmupExtractFromScript(3, scriptOf("src", "B1", "Oui. Non.")));
}

TEST(ReadingScripts, WarmupScriptCarriesItsSourceAndStart) {
    const BundledScript source = scriptOf("paris", "B1", numberedSentences(8));
    const auto extract = warmupExtractFromScript(2, source, 4);
    ASSERT_TRUE(extract);
    const Script s = extract->script();
    EXPECT_EQ(s.id, "paris-warmup-4");
    EXPECT_EQ(s.title, "paris title");
    EXPECT_EQ(s.text, "Phrase numéro 4 ici. Phrase numéro 5 ici.");
    EXPECT_EQ(s.words.size(), 8);
    // Today's warm-up comes from today's readable script, cut with the same seed.
    const QList<BundledScript> scripts{scriptOf("other", "C1", numberedSentences(8)), source};
    const auto today = buildWarmupExtract("B1", 3, scripts, 20261219);
    ASSERT_TRUE(today);
    EXPECT_EQ(today->sourceScript.script.id, "paris");
    EXPECT_EQ(today->startLine, 20261219 % 6);
    EXPECT_FALSE(buildWarmupExtract("B1", 3, {scriptOf("x", "B1", "Oui.")}, 1));
}

}  // namespace
}  // namespace tarvello::app
