// The rules My Pitch's views are built from (filters, search, counts, folders, previews, badges,
// tags, the language check) and the load over a real preference file and learner database.
#include <gtest/gtest.h>

#include "l10n/localization.hpp"
#include "screens/library/my_pitch_data.hpp"
#include "screens/library/tests/my_pitch_fixture.hpp"

namespace tarvello::app {
namespace {

using namespace my_pitch_test;

// Tests the rules behind My Pitch's views by feeding hand-built pitches and takes to plain
// functions and comparing what comes back, mostly through tables of cases. The small helpers build
// that data in memory, and the English texts are looked up once and shared by the tests. The
// MyPitchLoad tests at the end go the other way: they write pitches and takes to real files, load
// them and check what the views would receive.
const AppLocalizations& english() {
    static const auto t = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    return *t;
}

// With no score the result is a take that exists but was never scored, which several rules treat
// differently from having no take at all.
Capture take(std::optional<int> score) {
    Capture c;
    c.score = score ? std::optional<std::int64_t>(*score) : std::nullopt;
    return c;
}

// One pitch in every state the filters tell apart.
PitchLibraryData states() {
    PitchLibraryData d;
    // The order here matters: the filter test compares whole lists, so results must keep the order
    // of this one.
    d.pitches = {makePitch({.id = "pinned", .pinned = true}),
                 makePitch({.id = "pinned-archived", .pinned = true, .archived = true}),
                 makePitch({.id = "practised"}),
                 makePitch({.id = "practised-archived", .archived = true}),
                 makePitch({.id = "work", .folder = QStringLiteral("Work")}),
                 makePitch({.id = "spaced-work", .folder = QStringLiteral(" Work")}),
                 makePitch({.id = "plain"})};
    d.takesByPitch.insert("practised", {take(70)});
    d.takesByPitch.insert("practised-archived", {take(80)});
    // An entry with an empty list must count as no takes, so "plain" must stay out of "recent".
    d.takesByPitch.insert("plain", {});
    return d;
}

TEST(MyPitchFilters, EachFilterLetsThroughThePitchesOfItsState) {
    const PitchLibraryData d = states();
    // Archiving outweighs the other states: "practised-archived" has a take and "pinned-archived"
    // is pinned, yet both appear only under "archive". That leaves five of the seven pitches for
    // "all".
    const struct {
        QString filter;
        QStringList expected;
    } cases[] = {
        {"all", {"pinned", "practised", "work", "spaced-work", "plain"}},
        {"pinned", {"pinned"}},
        {"recent", {"practised"}},
        {"archive", {"pinned-archived", "practised-archived"}},
        {"Work", {"work"}},  // the folder exactly: case and spaces count
        {" Work", {"spaced-work"}},
        {"work", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(visiblePitches(d, c.filter, {})), c.expected) << c.filter.toStdString();
}

TEST(MyPitchFilters, SearchMatchesTitleTextAndTagsIgnoringCaseAndSurroundingSpace) {
    PitchLibraryData d;
    // Each of the first three can match in one place only, since the default title and text do not
    // contain "demo". "texted" matches inside the word "demonstrate", so a part of a word is
    // enough.
    d.pitches = {makePitch({.id = "tagged", .tags = {"demo-day"}}),
                 makePitch({.id = "titled", .title = "Product Demo"}),
                 makePitch({.id = "texted", .text = "Let me demonstrate the idea."}),
                 makePitch({.id = "other", .title = "Interview", .text = "Tell me about yourself."}),
                 makePitch({.id = "archived", .title = "Demo", .archived = true})};
    EXPECT_EQ(ids(visiblePitches(d, "all", "  DEMO ")), (QStringList{"tagged", "titled", "texted"}));
    EXPECT_EQ(ids(visiblePitches(d, "archive", "demo")), QStringList{"archived"});
    // A query of spaces only counts as no query: the four active pitches are listed and the
    // archived one stays out.
    EXPECT_EQ(ids(visiblePitches(d, "all", "   ")).size(), 4);
}

TEST(MyPitchFilters, RecentFollowsTakesAndArchiving) {
    PitchLibraryData d;
    d.pitches = {makePitch({.id = "a"})};
    // The take has no score, and that is still enough to make the pitch recent.
    d.takesByPitch.insert("a", {take(std::nullopt)});
    EXPECT_EQ(ids(visiblePitches(d, "recent", {})), QStringList{"a"});
    d.pitches[0].archived = true;
    EXPECT_TRUE(visiblePitches(d, "recent", {}).isEmpty());
    // The key stays in the map with an empty list, so the rule has to look at the list and not
    // just at whether the key exists.
    d.takesByPitch["a"] = {};  // all its takes deleted
    d.pitches[0].archived = false;
    EXPECT_TRUE(visiblePitches(d, "recent", {}).isEmpty());
}

TEST(MyPitchFilters, TheRailCountsActivePitchesPerFolderAndTheArchiveApart) {
    PitchLibraryData d;
    d.pitches = {makePitch({.id = "w1", .folder = QStringLiteral("Work")}),
                 makePitch({.id = "w2", .folder = QStringLiteral("Work"), .archived = true}),
                 makePitch({.id = "p", .pinned = true})};
    d.takesByPitch.insert("w2", {take(50)});
    // Given out of order, to show that the rail sorts folders by name. Zed holds no pitch but
    // keeps its row with a count of 0, and Work counts 1 because w2 is archived.
    d.folders = {"Zed", "Work"};
    const QList<PitchFilterItem> items = pitchFilterItems(d, english());
    QStringList keys;
    // Packs key, count and kind into one string, for example "Work=1/f" for a folder, so a single
    // comparison also checks the order of the rows.
    for (const auto& i : items) keys << i.key + "=" + QString::number(i.count) + (i.isFolder ? "/f" : "");
    EXPECT_EQ(keys, (QStringList{"all=2", "pinned=1", "recent=1", "Work=1/f", "Zed=0/f", "archive=1"}));
    EXPECT_EQ(items.front().label, "All pitches");
    EXPECT_EQ(items.back().label, "Archive");
    EXPECT_EQ(activePitchCount(d), 2);
}

TEST(MyPitchFolders, NamesCompareTrimmedAndWithoutCase) {
    const struct {
        std::optional<QString> a, b;
        bool same;
    } cases[] = {
        {QStringLiteral(" Work"), QStringLiteral("work"), true},
        {QStringLiteral("Work "), QStringLiteral("WORK"), true},
        {QStringLiteral("Work"), QStringLiteral("Works"), false},
        {std::nullopt, std::nullopt, true},
        {std::nullopt, QStringLiteral("Work"), false},
        {QStringLiteral("Work"), std::nullopt, false},
    };
    // The "-" stands for a missing folder in the failure message only; the comparison gets the
    // optional itself.
    for (const auto& c : cases)
        EXPECT_EQ(sameFolderName(c.a, c.b), c.same)
            << c.a.value_or("-").toStdString() << "|" << c.b.value_or("-").toStdString();
    // A name of spaces only becomes no folder at all, and other names lose their outer spaces.
    EXPECT_EQ(nonEmptyFolder(QStringLiteral("  ")), std::nullopt);
    EXPECT_EQ(nonEmptyFolder(QStringLiteral(" Work ")), QStringLiteral("Work"));
}

TEST(MyPitchFolders, LibraryFoldersShowOnlyWhileAListedPitchIsFiledThere) {
    const QStringList stored{"Generated texts", "Imported texts", "Work"};
    // The two library folders are hidden here although they are stored, because no listed pitch is
    // filed in them. An ordinary folder such as Work is shown even when empty.
    EXPECT_EQ(pitchFolders(stored, {}), QStringList{"Work"});
    const QList<PastedPassage> filed{makePitch({.id = "g", .folder = QStringLiteral("Generated texts")})};
    EXPECT_EQ(pitchFolders(stored, filed), (QStringList{"Generated texts", "Work"}));
}

TEST(MyPitchCards, PreviewCollapsesSpaceAndCutsPast120Characters) {
    // Exactly 120 characters is the longest text shown whole, without dots.
    const QString of120 = QString(120, 'a');
    EXPECT_EQ(pitchPreview(makePitch({.id = "x", .text = of120})), of120);
    // The raw text has 126 characters. Trimmed and collapsed it is 60 + 1 + 60 = 121, one too
    // many, so 117 are kept (60 b, a space, 56 c) and three dots bring it back to 120.
    const QString of121 =
        QStringLiteral("  ") + QString(60, 'b') + QStringLiteral(" \n\t ") + QString(60, 'c');
    const QString shown = pitchPreview(makePitch({.id = "x", .text = of121}));
    EXPECT_EQ(shown.size(), 120);
    EXPECT_EQ(shown, (QString(60, 'b') + " " + QString(56, 'c') + "..."));
}

TEST(MyPitchCards, ALongScriptsPreviewIsTheStartOfItsWholeTextCollapsed) {
    const QString phrase = QStringLiteral("practice the thing you need to say ");
    // These texts catch a preview that reads only the start of a long script and judges too early.
    // In the second, 1003 raw characters collapse to 100 + 1 + 3 = 104, so the text must appear
    // whole and without dots, although its last word lies far beyond character 120.
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"a whole script", phrase.repeated(40)},
        {"white space across the cut", QString(100, u'a') + QString(900, u' ') + QStringLiteral("end")},
        {"only white space before the cut", QString(600, u'\t') + phrase.repeated(10)},
        {"a short text after long space", QStringLiteral("  short ") + QString(700, u'\u3000')},
        {"trimmed but not collapsed", QString(450, u'b') + QString(200, u'\u0085') + QString(50, u'c')},
    };
    for (const auto& c : cases) {
        // The expected value comes from collapsing the entire text first. However pitchPreview
        // reads a long script, it has to give the same answer as this direct way.
        const QString whole = collapseUnicodeSpaces(c.text);
        const QString expected = whole.size() <= 120 ? whole : whole.left(117) + QStringLiteral("...");
        EXPECT_EQ(pitchPreview(makePitch({.id = "x", .text = c.text})), expected) << c.name;
    }
}

TEST(MyPitchCards, TopSoundsByHitsThenCodeUnitsAndBestScoreOfScoredTakes) {
    PastedPassage p = makePitch({.id = "x"});
    // r and b tie at 4 hits, so the lower code unit, b, comes first. A pitch without hits gives an
    // empty list.
    p.phonemeHits = {{"θ", 2}, {"r", 4}, {"b", 4}, {"ʃ", 1}};
    EXPECT_EQ(topSounds(p), (QStringList{"b", "r", "θ", "ʃ"}));
    EXPECT_TRUE(topSounds(makePitch({.id = "y"})).isEmpty());
    // Takes without any score give no best score rather than 0.
    EXPECT_EQ(bestScore({take(std::nullopt), take(std::nullopt)}), std::nullopt);
    EXPECT_EQ(bestScore({take(70), take(std::nullopt), take(85)}), 85);
}

TEST(MyPitchDetail, BadgesAndTrendFollowTheBestAndNewestTake) {
    // Takes are listed newest first, and the trend is the best score minus the newest: 85 - 70
    // gives +15. Among equal best scores the newest one counts, so 60, 80, 80 marks the second
    // take. With 90, 90 that take is also the latest, and LATEST wins, so BEST appears nowhere. If
    // the newest take has no score there is no trend, even when an older one has.
    const struct {
        QList<Capture> takes;
        QStringList badges;
        QString trend;
    } cases[] = {
        {{take(70), take(std::nullopt), take(85)}, {"LATEST", "", "BEST"}, "Trend +15"},
        {{take(90), take(90)}, {"LATEST", ""}, "Trend +0"},
        {{take(60), take(80), take(80)}, {"LATEST", "BEST", ""}, "Trend +20"},
        {{take(std::nullopt), take(75)}, {"LATEST", "BEST"}, "No takes yet"},
        {{}, {}, "No takes yet"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(takeBadges(english(), c.takes), c.badges);
        // An empty list has to be ruled out before the first take is read. The stored score is 64
        // bits wide and is narrowed to the int that trendText takes.
        const std::optional<int> latest =
            c.takes.isEmpty() || !c.takes[0].score ? std::nullopt : std::optional<int>(*c.takes[0].score);
        EXPECT_EQ(trendText(english(), bestScore(c.takes), latest), c.trend);
    }
}

TEST(MyPitchDetail, DatesAndReadingTimesAsTheLearnerReadsThem) {
    const auto german = lookupAppLocalizations(AppLocale::fromTag(u"de"));
    // A one-digit day and an early hour show the difference in padding: English writes 9:05 AM,
    // German 09:05.
    const QDateTime at(QDate(2025, 3, 7), QTime(9, 5));
    EXPECT_EQ(pitchDateLabel(english(), at), QStringLiteral("Mar 7, 2025 · 9:05 AM"));
    EXPECT_EQ(pitchDateLabel(*german, at), QStringLiteral("7. März 2025 · 09:05"));
    const auto words = [](int n) {
        QStringList w;
        for (int i = 0; i < n; ++i) w << "word";
        return makePitch({.id = "x", .text = w.join(' ')});
    };
    // 100 words take 36 seconds, so 300 take about 108, which is shown in whole minutes as 2 min.
    EXPECT_EQ(pitchDurationLabel(english(), words(100)), "36s");
    EXPECT_EQ(pitchDurationLabel(english(), words(300)), "2 min");
    EXPECT_EQ(pitchDurationLabel(*german, words(100)), "36 s");
    EXPECT_EQ(pitchDurationLabel(*german, words(300)), "2 Min.");
    EXPECT_EQ(pitchWordCount(words(100)), 100);
    // One pitch, several pitches and none each need their own wording; an empty folder has no
    // label to remove.
    EXPECT_EQ(deleteFolderBody(english(), 1),
              "This removes the folder label from 1 pitch. The pitches stay in All pitches.");
    EXPECT_EQ(deleteFolderBody(english(), 3),
              "This removes the folder label from 3 pitches. The pitches stay in All pitches.");
    EXPECT_EQ(deleteFolderBody(english(), 0), "This removes the empty folder.");
}

TEST(MyPitchTags, TypedEntriesBecomeAtMostEightNormalisedTags) {
    // Each entry is split at commas and empty parts are dropped. "Customer Call, #demo,, DEMO"
    // gives customer-call and demo: case and the leading # go, inner space becomes a hyphen, and
    // the repeated demo is kept once. Of nine letters only the first eight stay.
    const struct {
        QStringList entries;
        QStringList carried;
        QStringList tags;
    } cases[] = {
        {{"Customer Call, #demo,, DEMO"}, {}, {"customer-call", "demo"}},
        {{"a,b,c,d,e,f,g,h,i"}, {}, {"a", "b", "c", "d", "e", "f", "g", "h"}},
        {{"  Sales \t Pitch  "}, {}, {"sales-pitch"}},
        // A typed marker would send the pitch to the shelf as an import; one the text had stays.
        {{"Imported, interview"}, {}, {"interview"}},
        {{"GENERATED"}, {}, {}},
        {{"imported"}, {"Imported"}, {"imported"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalisePitchTags(c.entries, c.carried), c.tags) << c.entries.join('|').toStdString();
}

TEST(MyPitchLanguage, ALongTextInAnotherLanguageWarnsAndAShortOneDoesNot) {
    const QString french =
        "Bonjour à tous, je suis très heureux de vous présenter notre projet aujourd'hui. Nous avons "
        "travaillé pendant des mois pour que cette idée soit simple et utile pour vous et pour les "
        "clients qui nous font confiance depuis le début.";
    const auto warning = pitchLanguageWarningFor("en-US", french);
    ASSERT_TRUE(warning.has_value());
    // Only the language part is compared, so any French region passes. A missing suggestion turns
    // into an empty string and fails the check instead of being read as a value.
    EXPECT_EQ(warning->suggestedCode.value_or("").left(2), "fr");
    EXPECT_TRUE(warning->detectedLabel.startsWith("French")) << warning->detectedLabel.toStdString();
    EXPECT_TRUE(warning->activeLabel.startsWith("English")) << warning->activeLabel.toStdString();
    EXPECT_EQ(pitchLanguageWarningFor("fr-FR", french), std::nullopt);
    EXPECT_EQ(pitchLanguageWarningFor("en-US", "Bonjour à tous"), std::nullopt);
    // With no target language there is nothing to compare the text with, so no warning is given.
    EXPECT_EQ(pitchLanguageWarningFor("", french), std::nullopt);
}

// ---- Loading over the real files ----

class MyPitchLoad : public ::testing::Test {
  protected:
    // Reads the workspace from the settings on every call, so a test must put its pitches and
    // takes in place before loading.
    PitchLibraryData load() {
        return awaitShelf(
            loadPitchLibrary({a.ownTexts.get(), a.opener()}, ActiveWorkspace::fromSettings(*a.settings)));
    }
    // GoogleTest makes a new fixture object for each test, so no test sees another's pitches or
    // takes.
    PitchAccount a;
};

TEST_F(MyPitchLoad, ListsOnlyPitchesOfTheTargetLanguageWithTheirNewestTakesOfTheWorkspace) {
    a.put({.id = "mine"});
    // The import marker is recognised whatever its case, so this text is left out of the pitches.
    a.put({.id = "imported", .tags = {"ImPorted"}});
    a.put({.id = "french", .language = "fr-FR"});
    // The older take is added first, so the newest-first order expected below cannot come from the
    // order of insertion.
    a.addTake("mine", 60, 30);
    a.addTake("mine", 80, 10);
    // This would be both the newest take and the best score, so it would come first if the
    // workspace were ignored.
    a.addTake("mine", 99, 5, QStringLiteral("fr-fr"));  // another workspace
    const PitchLibraryData d = load();
    EXPECT_EQ(ids(d.pitches), QStringList{"mine"});
    // Stops the test here if takes are missing, since the next check reads the first element.
    ASSERT_EQ(d.takesOf("mine").size(), 2);
    EXPECT_EQ(d.takesOf("mine")[0].score, 80);
    EXPECT_FALSE(d.historyUnreadable);
}

TEST_F(MyPitchLoad, AFailingTakeQueryStillListsThePitchesAndSaysTheHistoryIsMissing) {
    a.put({.id = "one"});
    a.put({.id = "two", .folder = QStringLiteral("Work")});
    // The take must go in before the table is broken. Because it exists, the empty result below
    // comes from the failed query and not from a lack of takes.
    a.addTake("one", 70);
    a.breakTakeTable();
    const PitchLibraryData d = load();
    // put dates each pitch one minute after the one before, so "two" is the newer and is listed
    // first.
    EXPECT_EQ(ids(d.pitches), (QStringList{"two", "one"}));
    EXPECT_EQ(d.folders, QStringList{"Work"});
    EXPECT_TRUE(d.takesByPitch.isEmpty());
    EXPECT_TRUE(d.historyUnreadable);
}

}  // namespace
}  // namespace tarvello::app
