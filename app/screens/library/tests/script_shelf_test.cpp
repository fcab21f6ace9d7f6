#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "screens/library/script_shelf.hpp"
#include "screens/library/tests/shelf_test_support.hpp"
#include "services/own_texts/own_text_entry.hpp"
#include "services/own_texts/pasted_passage_store.hpp"
#include "services/prefs/preference_store.hpp"

namespace tarvello::app {
namespace {

using shelf_test::awaitShelf;
using shelf_test::entry;

QStringList idsOf(const QList<BundledScript>& entries) {
    QStringList ids;
    for (const auto& e : entries) ids << e.script.id;
    return ids;
}

TEST(ShelfEntryTest, OwnTextsBecomeImportedOrPasteEntries) {
    PastedPassage imported;
    imported.id = "imported-wikipedia-1-5";
    imported.text = QStringList(200, "word").join(' ');
    imported.tags = {"Imported", "wikipedia"};
    imported.sourceLabel = "  Wikipedia ";
    PastedPassage paste;
    paste.id = "paste-1";
    paste.text = "tiny";
    paste.folder = "Work";
    paste.license = "mine";

    const BundledScript a = toBundledScript(imported);
    EXPECT_EQ(a.type, "imported-text");
    EXPECT_EQ(a.level, "B1–B2");
    EXPECT_EQ(a.summary, "Imported from Wikipedia");
    EXPECT_EQ(a.source, "Wikipedia");
    EXPECT_EQ(a.license, "user");
    EXPECT_EQ(a.status, "imported");
    EXPECT_EQ(a.durationSecTarget, 73) << "200 words at 165 a minute";

    const BundledScript b = toBundledScript(paste);
    EXPECT_EQ(b.type, "user-paste");
    EXPECT_EQ(b.level, "custom");
    EXPECT_EQ(b.summary, "Your pasted text · Work");
    EXPECT_EQ(b.source, "user-paste");
    EXPECT_EQ(b.license, "mine");
    EXPECT_EQ(b.durationSecTarget, 30) << "clamped up to 30";
    imported.sourceLabel.reset();
    EXPECT_EQ(toBundledScript(imported).summary, "Imported readable text");
    EXPECT_EQ(BundledScript(Script("x", "t", "t"), "en-US").source, "Tarvello library");
}

// One shelf of every kind of entry, filtered by category, level, stars and search.
TEST(ShelfFilterTest, CategoryLevelStarredAndSearchMatrix) {
    QList<BundledScript> shelf{
        entry("paste-1", "custom", "user-paste", "My own pitch text"),
        entry("paste-twister-2", "custom", "user-paste"),
        entry("imported-wikipedia-7-1", "B1–B2", "imported-text", "Imported words"),
        entry("en.tongue_twister_1", "A2", "reading", "Red lorry,\nyellow lorry"),
        entry("en.investor_pitch", "B2"),
        entry("en.weekly_standup", "C1"),
        entry("en.monologue_c2", "C2"),
        entry("en.newscast_blank", ""),
        entry("en.placement", "B1", "diagnostic"),
    };
    shelf[4].summary = "Seed round SUMMARY";
    const QSet<QString> starred{"en.investor_pitch", "paste-1", "gone-id"};
    struct Case {
        const char* name;
        ShelfFilter filter;
        QStringList ids;
    };
    const QStringList allShown{
        "paste-1",           "paste-twister-2",   "imported-wikipedia-7-1", "en.tongue_twister_1",
        "en.investor_pitch", "en.weekly_standup", "en.monologue_c2",        "en.newscast_blank"};
    const Case cases[] = {
        {"nothing", {}, allShown},
        {"imported", {.category = "Imported"}, {"imported-wikipedia-7-1"}},
        {"pitches take pastes", {.category = "Pitches"}, {"paste-1", "paste-twister-2", "en.investor_pitch"}},
        {"twisters by id only", {.category = "Twisters"}, {"paste-twister-2", "en.tongue_twister_1"}},
        {"standup", {.category = "Standup"}, {"en.weekly_standup"}},
        {"b1 takes the range", {.level = "B1"}, {"paste-1", "paste-twister-2", "imported-wikipedia-7-1"}},
        {"b2 takes the range",
         {.level = "B2"},
         {"paste-1", "paste-twister-2", "imported-wikipedia-7-1", "en.investor_pitch"}},
        {"c1 is no c2", {.level = "C1"}, {"paste-1", "paste-twister-2", "en.weekly_standup"}},
        {"a1 keeps pastes only", {.level = "A1"}, {"paste-1", "paste-twister-2"}},
        {"twisters at a2",
         {.category = "Twisters", .level = "A2"},
         {"paste-twister-2", "en.tongue_twister_1"}},
        {"starred", {.starredOnly = true}, {"paste-1", "en.investor_pitch"}},
        {"starred pitches at b2",
         {.category = "Pitches", .starredOnly = true, .level = "B2"},
         {"paste-1", "en.investor_pitch"}},
        {"search title any case", {.search = "  WEEKLY_STANDUP title "}, {"en.weekly_standup"}},
        {"search summary", {.search = "seed round summary"}, {"en.investor_pitch"}},
        {"search body across a line break", {.search = "yellow"}, {"en.tongue_twister_1"}},
        {"spaces are no query", {.search = "   "}, allShown},
        {"diagnostic never", {.search = "placement"}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(idsOf(filterShelf(shelf, starred, c.filter)), c.ids) << c.name;
}

TEST(ShelfGroupTest, EachEntryGoesUnderItsLowestLevelOrOther) {
    const QList<BundledScript> shown{entry("i", "B1–B2", "imported-text"),
                                     entry("c2", "C2"),
                                     entry("p", "custom", "user-paste"),
                                     entry("a", "A2"),
                                     entry("b", "b2"),
                                     entry("e", "")};
    const auto groups = groupShelf(shown);
    QStringList seen;
    for (const auto& g : groups) seen << g.level + ":" + idsOf(g.entries).join(',');
    EXPECT_EQ(seen, QStringList({"A2:a", "B1:i", "B2:b", "Other:c2,p,e"}));
    EXPECT_TRUE(groupShelf({}).isEmpty());
}

TEST(StarredScriptStoreTest, WritesTheSetSortedOnceInARealPreferenceFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("prefs.json");
    {
        PreferenceStore prefs(path);
        EXPECT_TRUE(StarredScriptStore::load(prefs).isEmpty());
        QSet<QString> ids = StarredScriptStore::load(prefs);
        ids.insert("zeta");
        ids.insert("alpha");
        ids.insert("alpha");
        awaitShelf(StarredScriptStore::save(prefs, ids));
        awaitShelf(prefs.flush());
    }
    PreferenceStore reopened(path);
    EXPECT_EQ(reopened.getStringList(StarredScriptStore::kKey), QStringList({"alpha", "zeta"}));
}

TEST(TwisterMixTest, UsesEveryShownEntryOnceSeparatedByOneBlankLine) {
    const QList<BundledScript> shown{entry("a", "A2", "reading", " Red  lorry,\n yellow lorry "),
                                     entry("b", "A2", "reading", "She sells\tsea shells"),
                                     entry("c", "A2", "reading", "   "),
                                     entry("d", "A2", "reading", "Unique New York")};
    QRandomGenerator random(7);
    const auto mix =
        twisterMix(shown, 15, random, 1234, [](int n) { return QString("%1 tongue twisters").arg(n); });
    ASSERT_TRUE(mix);
    EXPECT_EQ(mix->id, "twister-mix-1234");
    EXPECT_EQ(mix->title, "4 tongue twisters");
    QStringList parts = mix->text.split("\n\n");
    EXPECT_EQ(parts.size(), 3) << "the blank entry is dropped";
    parts.sort();
    EXPECT_EQ(parts, QStringList({"Red lorry, yellow lorry", "She sells sea shells", "Unique New York"}));
    EXPECT_FALSE(twisterMix({}, 3, random, 1, [](int) { return QString(); }));
    EXPECT_FALSE(twisterMix({entry("x", "A1", "reading", " ")}, 3, random, 1, [](int) { return QString(); }));
}

TEST(LoadShelfTest, JoinsOwnTextsOfTheLanguageBeforeTheShippedScripts) {
    QTemporaryDir dir;
    PreferenceStore prefs(dir.filePath("prefs.json"));
    PastedPassageStore store(prefs, QStringLiteral("guest."));
    const auto passage = [](const QString& id, const QString& language, bool archived) {
        PastedPassage p;
        p.id = id;
        p.text = "Three little words";
        p.languageCode = language;
        p.archived = archived;
        return p;
    };
    awaitShelf(store.save(passage("paste-fr", "fr-FR", false)));
    awaitShelf(store.save(passage("paste-archived", "en-US", true)));
    awaitShelf(store.save(passage("paste-en", "EN-us", false)));
    awaitShelf(StarredScriptStore::save(prefs, {"en.directions"}));
    const ShelfSources sources{[](const QString& l) { return ScriptRepository::loadForLanguage(l); }, &store,
                               &prefs};
    const ShelfData data = awaitShelf(loadShelf(sources, "en-US"));
    ASSERT_GE(data.entries.size(), 2);
    EXPECT_EQ(data.entries.first().script.id, "paste-en");
    EXPECT_FALSE(idsOf(data.entries).contains("paste-fr"));
    EXPECT_FALSE(idsOf(data.entries).contains("paste-archived"));
    EXPECT_TRUE(idsOf(data.entries).contains("en.directions"));
    EXPECT_EQ(data.starred, QSet<QString>({"en.directions"}));
    EXPECT_EQ(idsOf(awaitShelf(loadShelf(sources, "xx-XX")).entries), QStringList())
        << "no asset and no own texts in that language";
}

TEST(StoredTextsTest, ImportsAndGeneratedTextsAreTaggedFiledAndKeptApart) {
    TextFinderImport import;
    import.proposal.id = "84";
    import.proposal.sourceId = "project-gutenberg";
    import.proposal.sourceLabel = "Project Gutenberg";
    import.proposal.title = "Frankenstein";
    import.proposal.license = "Public domain in the USA";
    import.proposal.pageUrl = QUrl("https://www.gutenberg.org/ebooks/84");
    import.text = "It was on a dreary night of November.";
    const QDateTime t0 = QDateTime::fromMSecsSinceEpoch(1000);
    const PastedPassage a = importedPassage(import, "en-US", "B2", t0);
    const PastedPassage b = importedPassage(import, "en-US", "B2", t0.addMSecs(1));
    EXPECT_EQ(a.id, "imported-project-gutenberg-84-1000");
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a.tags, QStringList({"imported", "project-gutenberg"}));
    EXPECT_EQ(a.folder, "Imported texts");
    EXPECT_EQ(a.sourceUrl, "https://www.gutenberg.org/ebooks/84");
    EXPECT_EQ(a.level, "B2");
    EXPECT_EQ(a.title, "Frankenstein");
    EXPECT_EQ(toBundledScript(a).type, "imported-text");

    const PastedPassage g = generatedPassage("Market day", "We walk to the market.", "en-US", "A2", t0);
    EXPECT_EQ(g.id, "generated-1000");
    EXPECT_EQ(g.tags, QStringList({"imported", "generated"}));
    EXPECT_EQ(g.folder, "Generated texts");
    EXPECT_EQ(g.sourceLabel, "Generated");
    EXPECT_EQ(g.license, "On-device generated text");
    EXPECT_EQ(toBundledScript(g).type, "imported-text");
}

}  // namespace
}  // namespace tarvello::app
