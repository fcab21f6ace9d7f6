#include "screens/onboarding/onboarding_content.hpp"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace tarvello::app {
namespace {

TEST(LearningGoals, ParseTrimsDropsEmptiesAndRepeatsAndToggleKeepsOrder) {
    const QStringList goals = parseLearningGoals(" travel, ,interviews , travel,");
    EXPECT_EQ(goals, (QStringList{"travel", "interviews"}));
    EXPECT_EQ(toggleLearningGoal(goals, "clearer", true).join(','), "travel,interviews,clearer");
    EXPECT_EQ(toggleLearningGoal(goals, "travel", false).join(','), "interviews");
    EXPECT_EQ(toggleLearningGoal({"travel"}, "travel", false).join(','), "");
    EXPECT_TRUE(parseLearningGoals("").isEmpty());
}

MinimalPairSet set(const char* status, QList<MinimalPairItem> pairs) {
    MinimalPairSet s;
    s.id = QStringLiteral("s");
    s.status = QString::fromLatin1(status);
    s.pairs = std::move(pairs);
    return s;
}

OnboardingExampleAudio clipsFor(const QString& language, const QStringList& words) {
    OnboardingExampleAudio manifest;
    for (const QString& w : words)
        manifest.clips[language].insert(w, "assets/onboarding_examples/" + w + ".m4a");
    return manifest;
}

TEST(ListenPair, PairsWithClipsComeFirstThenLengthThenAVisibleDifference) {
    const MinimalPairItem shipSheep{"ship", "sheep", "ʃɪp", "ʃiːp"};
    const MinimalPairItem longer{"thinking", "sinking", "θɪŋkɪŋ", "sɪŋkɪŋ"};
    const MinimalPairItem sameLook{"bitten", "bidden", "bɪtən", "bɪtən"};
    const MinimalPairItem draft{"lit", "let", "lɪt", "lɛt"};
    const MinimalPairCatalog catalog{
        1, "en-US", {set("draft", {draft}), set("production", {shipSheep, longer, sameLook})}};
    const struct {
        const char* name;
        OnboardingExampleAudio manifest;
        QString language;
        bool notation;
        std::optional<MinimalPairItem> expected;
    } cases[] = {
        {"clips beat a longer pair", clipsFor("en-US", {"ship", "sheep"}), "en-US", true, shipSheep},
        {"en-GB uses the en-US clips", clipsFor("en-US", {"ship", "sheep"}), "en-GB", true, shipSheep},
        {"one clip is not enough", clipsFor("en-US", {"ship", "thinking"}), "en-US", true, longer},
        {"a same-looking pair is passed over though longer",
         clipsFor("en-US", {"ship", "sheep", "bitten", "bidden"}), "en-US", true, shipSheep},
        {"plain mode: the first production pair", clipsFor("en-US", {"bitten", "bidden"}), "en-US", false,
         shipSheep},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chooseListenPair(catalog, &c.manifest, "de", c.language, c.notation), c.expected) << c.name;
    // Without a production set there is nothing to show.
    const MinimalPairCatalog drafts{1, "en-US", {set("draft", {draft})}};
    EXPECT_EQ(chooseListenPair(drafts, nullptr, "de", "en-US", true), std::nullopt);
}

TEST(ListenPair, ManifestClipsAreFoundWithTheirAssetPrefix) {
    const auto manifest = OnboardingExampleAudio::fromManifestJson(
        R"({"entries":{"fr-FR":{"rue":{"file":"fr/rue.m4a"},"roue":{}}}})");
    EXPECT_EQ(manifest.assetFor("fr-FR", "rue"), QString("assets/onboarding_examples/fr/rue.m4a"));
    EXPECT_EQ(manifest.assetFor("fr-FR", "roue"), std::nullopt);
    EXPECT_EQ(manifest.assetFor("fr-CA", "rue"), std::nullopt);
    MinimalPairSet grouped = set("production", {{"a", "b", "a", "b"}});
    grouped.groups = {{{{"x", "x"}, {"y", "y"}, {"z", "z"}}}};
    QStringList pairs;
    for (const auto& p : grouped.everyPair()) pairs << p.left + p.right;
    EXPECT_EQ(pairs, (QStringList{"ab", "xy", "xz", "yz"}));
}

BundledScript script(const char* id, const char* level, const char* type, const char* status = "production") {
    BundledScript s(Script(QString::fromLatin1(id), "text", QStringLiteral("Title ") + id), "en-US");
    s.level = QString::fromLatin1(level);
    s.type = QString::fromLatin1(type);
    s.status = QString::fromLatin1(status);
    return s;
}

TEST(PreviewContent, ProductionCompleteContentAtTheLevelFirstAndNeverADiagnosticScript) {
    const QList<PhraseEntry> phrases{{"p3", "Where is the station?", "production", "A2"},
                                     {"p1", "Could you help me,", "production", "B1"},
                                     {"p2", "I would like a coffee.", "draft", "B1"},
                                     {"p4", "See you tomorrow.", "production", "B1"},
                                     {"p0", "Hello there.", "production", "A1"}};
    const QList<BundledScript> scripts{script("a-diag", "B1", "diagnostic"), script("c", "B1", "reading"),
                                       script("b", "A2", "reading"),
                                       script("a-draft", "B1", "reading", "draft")};
    const PreviewContent atB1 = selectPreviewContent(phrases, scripts, "B1");
    EXPECT_EQ(atB1.phrase, QString("See you tomorrow."));
    ASSERT_TRUE(atB1.script);
    EXPECT_EQ(atB1.script->script.id, "c");
    const PreviewContent atC1 = selectPreviewContent(phrases, scripts, "C1");
    EXPECT_EQ(atC1.phrase, QString("Hello there."));
    EXPECT_EQ(atC1.script->script.id, "b");
    // Nothing complete and only a diagnostic script: nothing at all.
    const PreviewContent none = selectPreviewContent({{"x", "And then -", "production", "B1"}},
                                                     {script("d", "B1", "diagnostic")}, "B1");
    EXPECT_FALSE(none.phrase);
    EXPECT_FALSE(none.script);
}

}  // namespace
}  // namespace tarvello::app
