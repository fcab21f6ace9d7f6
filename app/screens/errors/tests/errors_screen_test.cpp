// The Words & errors screen over a real learner database: the tabs and their counts, tab
// requests, the header's pills by width, the practice card, the drill plan footer, the words
// tab's search and My words, the sounds tab's cards, the common words and the failure states.

#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>

#include "screens/errors/errors_tabs.hpp"
#include "screens/errors/tests/errors_test_support.hpp"
#include "screens/home/desktop_header.hpp"
#include "services/exercises/content_helpers.hpp"
#include "widgets/notice/snack_bar.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_search_field.hpp"
#include "widgets/word_coach/personal_training_toggle.hpp"

namespace tarvello::app::testing {
namespace {

// Drives the review screen from outside, with clicks and typed keys on named widgets, and checks
// what it shows, the view it holds and what the test world recorded. A typical test seeds slips in
// an ErrorsWorld, puts a screen built from world.env() into a ShellWindow, waits for loaded() and
// then acts. Results that arrive later are awaited with spinUntil or settle before they are
// compared. The tab request outlives a single screen, so the fixture clears it before and after a
// test; one left behind would choose the tab of the next screen. The sound grid and grammar tests
// at the end build their widgets directly and need neither world nor fixture.
class ErrorsScreenTest : public ::testing::Test {
  protected:
    void SetUp() override { errorsTabRequest().set(std::nullopt); }
    void TearDown() override {
        errorsTabRequest().set(std::nullopt);
        settle();
    }
};

// Gives an empty string when no bar is shown, so a test can spin until the text is no longer
// empty.
QString snack(QWidget* w) {
    TvSnackBar* bar = TvSnackBar::shownIn(w);
    return bar ? bar->text() : QString();
}

QString title(ErrorsScreen* screen) {
    return screen->header()->titleText()->shownText();
}

// Sends real key events to the line edit of that name, so the field reacts as it does to a
// learner, and settles so that the rows have followed before the caller looks. A missing field
// fails the test but returns from this helper alone; the caller goes on.
void typeSearch(QWidget* root, const QString& key, const QString& text) {
    auto* field = root->findChild<QLineEdit*>(key);
    ASSERT_NE(field, nullptr) << key.toStdString();
    // Typed, as the learner edits: select what is there and type over it.
    field->selectAll();
    // Typing an empty string would send no key at all and leave the selected text in place, so
    // clearing needs a Backspace on the selection.
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, text);
    settle();
}

// The two counts measure different things. Twelve slips on "think" are one error word, so the
// words tab says 1, while the sounds tab adds up the occurrences and says 12.
TEST_F(ErrorsScreenTest, OneWordSeenTwelveTimesCountsOnceWhileItsSoundCountsEveryTime) {
    ErrorsWorld world;
    world.addSlip("think", "θɪŋk", "sɪŋk", 12);
    // Declared after the world, so the window and its screen are destroyed first and the callbacks
    // never outlive the lists they write into.
    ShellWindow window({1280, 900});
    auto* screen = window.hold(new ErrorsScreen(world.env(), &window));
    ASSERT_TRUE(loaded(screen));
    ASSERT_TRUE(screen->view());
    EXPECT_EQ(visibleTabs(screen), (QStringList{"commonWords", "words", "sounds"}));
    EXPECT_EQ(named(screen, "errors-tab-words")->property("count").toLongLong(), 1);
    EXPECT_EQ(named(screen, "errors-tab-sounds")->property("count").toLongLong(), 12);
    // The number depends on the word list of the language, so the test asks only that there are
    // some.
    EXPECT_GT(named(screen, "errors-tab-commonWords")->property("count").toLongLong(), 0);
    // This title belongs to the words tab, which the screen opens on although commonWords stands
    // first in the tab row.
    EXPECT_EQ(title(screen), QStringLiteral("Most common errors"));
    QWidget* row = named(screen, "word-row-think");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->accessibleName(), QStringLiteral("Show error card for think"));
    EXPECT_EQ(named(row, "word-count-bar")->property("barColor").toUInt(), 0xFFFF5B5Bu);
    // The first token is the θ that was spoken as s, so it must be marked as not matched.
    // TargetIpaLine declares no Q_OBJECT, hence dynamic_cast rather than qobject_cast.
    EXPECT_EQ(dynamic_cast<TargetIpaLine*>(named(row, "word-target-ipa"))->tokens().front().matched, false);
    EXPECT_NE(named(row, "word-most-common-slip"), nullptr);
    // A practice card with top words but no My words: its My-words button is disabled.
    ASSERT_NE(named(screen, "errors-practice-card"), nullptr);
    EXPECT_FALSE(named(screen, "practice-card-my-words")->isEnabled());
    click(named(row, "show-card-think"));
    EXPECT_EQ(world.practised, QStringList{"think"});
    // The coach's end loads again.
    ASSERT_TRUE(loaded(screen));
    click(named(screen, "practice-card-history"));
    EXPECT_EQ(world.historyOpened, 1);
}

// Two independent switches decide the tabs: the language decides whether commonWords is there, and
// the flag adds grammar at the end. The four rows cover each combination, with hi-IN as the
// language that has no common words.
TEST_F(ErrorsScreenTest, TabsFollowTheLanguageAndTheGrammarFlag) {
    const struct {
        const char* l2;
        bool grammar;
        QStringList tabs;
    } cases[] = {
        {"en-US", false, {"commonWords", "words", "sounds"}},
        {"en-US", true, {"commonWords", "words", "sounds", "grammar"}},
        {"hi-IN", false, {"words", "sounds"}},
        {"hi-IN", true, {"words", "sounds", "grammar"}},
    };
    for (const auto& c : cases) {
        // A fresh world per case keeps the flag of one row from carrying over to the next.
        ErrorsWorld world(QString::fromLatin1(c.l2));
        if (c.grammar) world.flagsOn << kErrorsGrammarFlag;
        ShellWindow window({1280, 900});
        auto* screen = window.hold(new ErrorsScreen(world.env(), &window));
        ASSERT_TRUE(loaded(screen)) << c.l2;
        EXPECT_EQ(visibleTabs(screen), c.tabs) << c.l2 << " grammar " << c.grammar;
        // The grammar count is there only with its tab.
        EXPECT_EQ(errorsTabCounts(*screen->view(), c.grammar).contains(ErrorsTab::grammar), c.grammar);
    }
}

// Every tab paints its whole label in each interface language, at phone and desktop width and
// after the window went from one to the other ("Deine Laute", never "De…").
TEST_F(ErrorsScreenTest, EveryTabPaintsItsWholeLabelInEveryLanguage) {
    ErrorsWorld world;
    world.addSlip("think", "θɪŋk", "sɪŋk", 12);
    for (const QString& locale : supportedLocaleCodes()) {
        ShellWindow window({1600, 900});
        window.setLocale(qPrintable(locale));
        auto* screen = window.hold(new ErrorsScreen(world.env(), &window));
        ASSERT_TRUE(loaded(screen));
        window.show();
        // The second 1600 is not a repeat: it catches a label that was shortened at 390 and did
        // not grow back when the room returned.
        for (int width : {1600, 390, 1600}) {
            window.resize(width, 900);
            settle();
            for (const QString& name : visibleTabs(screen)) {
                QWidget* tab = named(screen, "errors-tab-" + name);
                ASSERT_NE(tab, nullptr) << name.toStdString();
                // shownLabel is the text as painted and accessibleName the full label, so any
                // shortening makes the two differ.
                EXPECT_EQ(tab->property("shownLabel").toString(), tab->accessibleName())
                    << locale.toStdString() << " at " << width << ": " << name.toStdString();
            }
        }
    }
}

TEST_F(ErrorsScreenTest, TabRequestsLandOnAnAllowedTabAlsoWhenMadeBeforeTheScreenExists) {
    {
        // Made while the screen is not shown: honoured when it is next created.
        ErrorsWorld world;
        errorsTabRequest().set(ErrorsTab::commonWords);
        ShellWindow window({1280, 900});
        auto* screen = window.hold(new ErrorsScreen(world.env(), &window));
        ASSERT_TRUE(loaded(screen));
        EXPECT_EQ(screen->effectiveTab(), ErrorsTab::commonWords);
        // A request is used once. If its value stayed set after the screen took it, the next
        // screen created would jump to the same tab again.
        EXPECT_FALSE(errorsTabRequest().value().has_value());
        EXPECT_EQ(title(screen), QStringLiteral("Words & errors"));
        // A request while shown is applied at once and cleared.
        errorsTabRequest().set(ErrorsTab::sounds);
        settle();
        EXPECT_EQ(screen->currentTab(), ErrorsTab::sounds);
        EXPECT_FALSE(errorsTabRequest().value().has_value());
        EXPECT_EQ(title(screen), QStringLiteral("Most common errors"));
        // Grammar while its flag is off opens words.
        errorsTabRequest().set(ErrorsTab::grammar);
        settle();
        // The flag is off in this world, so the screen cannot honour the request as asked. It
        // still moves, from sounds to words, instead of staying where it was.
        EXPECT_EQ(screen->currentTab(), ErrorsTab::words);
    }
    {
        ErrorsWorld world(QStringLiteral("hi-IN"));
        // The window of the first block is gone by now, so no earlier screen can take this request
        // before the new one is created.
        errorsTabRequest().set(ErrorsTab::commonWords);
        ShellWindow window({1280, 900});
        auto* screen = window.hold(new ErrorsScreen(world.env(), &window));
        ASSERT_TRUE(loaded(screen));
        // hi-IN has no common words tab, so a request that was fine for English ends on words
        // here.
        EXPECT_EQ(screen->effectiveTab(), ErrorsTab::words);
    }
}

TEST_F(ErrorsScreenTest, SwitchingToAWorkspaceWithoutCommonWordsFallsBackToWordsAndReloads) {
    ErrorsWorld world;
    ShellWindow window({1280, 900});
    auto* screen = window.hold(new ErrorsScreen(world.env(), &window));
    ASSERT_TRUE(loaded(screen));
    screen->selectTab(ErrorsTab::commonWords);
    // Read after the first load and the tab switch, so that the comparison with loads + 1 below
    // counts the language change alone and would also catch a second, needless load.
    const int loads = screen->loadCount();
    world.store->l2Language.set(QStringLiteral("hi-IN"));
    settle();
    ASSERT_TRUE(loaded(screen));
    EXPECT_EQ(screen->currentTab(), ErrorsTab::words);
    EXPECT_EQ(screen->loadCount(), loads + 1);
    EXPECT_EQ(screen->workspace().l2Code, QStringLiteral("hi-IN"));
}

TEST_F(ErrorsScreenTest, TrainWithoutErrorWordsSaysSoAndLaunchesNothing) {
    ErrorsWorld world;
    ShellWindow window({1280, 900});
    auto* screen = window.hold(new ErrorsScreen(world.env(), &window));
    ASSERT_TRUE(loaded(screen));
    // The practice card needs top words; without any slip it is left out and the empty state takes
    // the place of the rows. Train in the header stays, which is how the learner can still ask.
    EXPECT_EQ(named(screen, "errors-practice-card"), nullptr);
    EXPECT_NE(named(screen, "errors-words-empty"), nullptr);
    click(named(screen, "errors-train"));
    ASSERT_TRUE(spinUntil([&] { return !snack(screen).isEmpty(); }));
    EXPECT_EQ(snack(screen), QStringLiteral("No words to practice yet."));
    // Checked after the message has appeared, when Train has given its answer. Before that an
    // empty list would prove nothing.
    EXPECT_TRUE(world.trained.isEmpty());
}

TEST_F(ErrorsScreenTest, TrainRunsTheTopWordsAndReloadsWhenTheSessionEnds) {
    ErrorsWorld world;
    world.addSlip("think", "θɪŋk", "sɪŋk", 6);
    world.addSlip("time", "taɪm", "daɪm", 2);
    ShellWindow window({1280, 900});
    auto* screen = window.hold(new ErrorsScreen(world.env(), &window));
    ASSERT_TRUE(loaded(screen));
    // Read before the click, because the session may end, and so start the next load, while the
    // test is still waiting for it to be recorded.
    const int loads = screen->loadCount();
    click(named(screen, "practice-card-cta"));
    ASSERT_TRUE(spinUntil([&] { return world.trained.size() == 1; }));
    QStringList tokens;
    for (const WordAggregate& w : world.trained.front()) tokens << QString::fromStdString(w.token);
    // The order follows the counts: "think" with 6 slips comes before "time" with 2.
    EXPECT_EQ(tokens, (QStringList{"think", "time"}));
    ASSERT_TRUE(spinUntil([&] { return screen->loadCount() == loads + 1; }));
}

// Train pressed while the screen reloads waits for the same load as the screen: both are
// answered, though a future continued twice answers only the later continuation. With no
// words, train starts nothing that would load the screen again.
TEST_F(ErrorsScreenTest, TrainAskedForDuringAReloadIsAnsweredAndTheScreenStillShowsItsView) {
    ErrorsWorld world;
    ShellWindow window({1280, 900});
    auto* screen = window.hold(new ErrorsScreen(world.env(), &window));
    ASSERT_TRUE(loaded(screen));
    world.revision.set(1);
    // Proves that the race is really set up. Had the load already finished, train() would run on a
    // settled screen and the test would pass without testing anything.
    ASSERT_FALSE(screen->currentLoad().isFinished());  // the reload is under way
    QFuture<void> training = screen->train();
    ASSERT_TRUE(loaded(screen));
    EXPECT_NE(named(screen, "errors-words-empty"), nullptr);
    ASSERT_TRUE(spinUntil([&] { return !snack(screen).isEmpty(); }));
    EXPECT_EQ(snack(screen), QStringLiteral("No words to practice yet."));
    EXPECT_TRUE(world.trained.isEmpty());
}

// The counts run from 20 for "cat" down to 9 for "elk". The cut at ten keeps 20 to 11, so "bee" is
// the last word in, and "ant" with 10 and "elk" with 9 are left out.
TEST_F(ErrorsScreenTest, TrainTakesTheTenMostFrequentWords) {
    ErrorsWorld world;
    const char* words[] = {"cat", "dog", "fish", "bird", "cow", "pig",
                           "hen", "fox", "owl",  "bee",  "ant", "elk"};
    // The slip is the same for all twelve, so nothing but the count can decide the order.
    for (int i = 0; i < 12; ++i) world.addSlip(words[i], "kæt", "kɛt", 20 - i);
    ShellWindow window({1280, 900});
    auto* screen = window.hold(new ErrorsScreen(world.env(), &window));
    ASSERT_TRUE(loaded(screen));
    click(named(screen, "errors-train"));
    ASSERT_TRUE(spinUntil([&] { return world.trained.size() == 1; }));
    ASSERT_EQ(world.trained.front().size(), 10);
    EXPECT_EQ(world.trained.front().front().token, "cat");
    EXPECT_EQ(world.trained.front().back().token, "bee");
}

// With a plan chooser, Train hands it every top word; a common-words run trains only the words
// its choice returns, and an empty choice trains nothing.
TEST_F(ErrorsScreenTest, APlanChooserGetsEveryTopWordAndCommonWordsTrainTheirChoice) {
    ErrorsWorld world;
    for (int i = 0; i < 12; ++i) world.addSlip(("w" + std::to_string(i)).c_str(), "kæt", "kɛt", 20 - i);
    // There has to be a list in world.common before the loop can append through it. The words get
    // ranks 1 to 14.
    world.common = QList<CommonVocabularyWord>{};
    for (int i = 0; i < 14; ++i)
        world.common->append({QStringLiteral("word%1").arg(i), QStringLiteral("wɜːd"), i + 1});
    QList<QList<WordAggregate>> planned, offered;
    QList<WordAggregate> choice;
    ErrorsScreen::Env env = world.env();
    env.planWords = [&](QWidget*, const ActiveWorkspace&, const QList<WordAggregate>& words) {
        planned << words;
        return QtFuture::makeReadyFuture();
    };
    // The lambda reads choice when it is called, not when it is made. The first run therefore gets
    // the empty list and the second the two words assigned further down.
    env.chooseCommonWords = [&](const ActiveWorkspace&, const QList<WordAggregate>& common) {
        offered << common;
        return QtFuture::makeReadyFuture(QList<WordAggregate>(choice));
    };
    ShellWindow window({1280, 900});
    auto* screen = window.hold(new ErrorsScreen(std::move(env), &window));
    ASSERT_TRUE(loaded(screen));
    click(named(screen, "errors-train"));
    ASSERT_TRUE(spinUntil([&] { return planned.size() == 1; }));
    // All twelve words reach the chooser; the limit of ten applies to a Train without one. Nothing
    // is trained by the screen itself, because here the chooser takes over the run.
    EXPECT_EQ(planned.front().size(), 12);
    EXPECT_TRUE(world.trained.isEmpty());

    // The plan's end reloads the screen; the tab is there once that load is shown.
    screen->selectTab(ErrorsTab::commonWords);
    CommonWordsTab* tab = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (tab = named<CommonWordsTab>(screen, "errors-common-words-tab")); }));
    click(named(tab, "common-words-train"));
    ASSERT_TRUE(spinUntil([&] { return offered.size() == 1; }));
    EXPECT_EQ(offered.front().size(), 14);
    // The choice was empty, so there is no event to wait for. Settling gives a run started by
    // mistake the time to show up before the list is checked.
    settle();
    EXPECT_TRUE(world.trained.isEmpty());
    // Picked out of rank order on purpose: word3 comes first in the trained run, which shows that
    // the order of the choice is kept and not sorted back by rank.
    choice = {offered.front()[3], offered.front()[0]};
    click(named(tab, "common-words-train"));
    ASSERT_TRUE(spinUntil([&] { return world.trained.size() == 1; }));
    ASSERT_EQ(world.trained.front().size(), 2);
    EXPECT_EQ(world.trained.front().front().token, "word3");
}

TEST_F(ErrorsScreenTest, MyWordsAreAddedAtTheEndWithoutAReloadAndRemovedAgain) {
    ErrorsWorld world;
    world.addSlip("think", "θɪŋk", "sɪŋk", 3);
    world.addSlip("time", "taɪm", "daɪm", 2);
    ShellWindow window({1280, 900});
    auto* screen = window.hold(new ErrorsScreen(world.env(), &window));
    ASSERT_TRUE(loaded(screen));
    const int loads = screen->loadCount();
    // "time" is added before "think", the reverse of their order by count. Finding "time" first in
    // myWords afterwards shows that words are appended at the end and not ranked.
    for (const char* token : {"time", "think"}) {
        click(named(screen, QStringLiteral("my-words-") + token));
        // Waits for the word itself, since in the second round the message about the first word
        // may still be on show and a check for any text would pass too early.
        ASSERT_TRUE(spinUntil([&] { return snack(screen).contains(QLatin1String(token)); })) << token;
        EXPECT_EQ(snack(screen), QStringLiteral("Added “%1” to My words").arg(token));
    }
    ASSERT_EQ(screen->view()->myWords.size(), 2u);
    EXPECT_EQ(screen->view()->myWords[0].token, "time");
    EXPECT_EQ(screen->view()->myWords[1].token, "think");
    // The view was changed in place: both words are in it and in the database, yet no load has
    // been counted.
    EXPECT_EQ(screen->loadCount(), loads);
    EXPECT_EQ(world.storedMyWords().size(), 2u);
    EXPECT_TRUE(named(screen, "practice-card-my-words")->isEnabled());
    click(named(screen, "practice-card-my-words"));
    ASSERT_TRUE(spinUntil([&] { return world.trained.size() == 1; }));
    EXPECT_EQ(world.trained.front().size(), 2);
    ASSERT_TRUE(loaded(screen));

    click(named(screen, "my-words-time"));
    // The last "Added" message may still be shown, so the wait looks for the start of the new one.
    ASSERT_TRUE(spinUntil([&] { return snack(screen).startsWith(QLatin1String("Removed")); }));
    EXPECT_EQ(snack(screen), QStringLiteral("Removed “time” from My words"));
    ASSERT_EQ(screen->view()->myWords.size(), 1u);
    EXPECT_EQ(screen->view()->myWords[0].token, "think");
    EXPECT_EQ(world.storedMyWords().size(), 1u);
}

TEST_F(ErrorsScreenTest, AFunctionWordChosenAsMyWordStaysInMyWordsWhileTheListHidesIt) {
    ErrorsWorld world;
    world.addSlip("the", "ðə", "də", 4);
    world.addSlip("think", "θɪŋk", "sɪŋk", 2);
    auto keys = std::make_shared<std::set<std::string>>();
    // Stored before the screen is created, so its first load already finds "the" among My words.
    // The write opens the library through the same account as the world.
    await(setPersonalTrainingWord(
        true, QStringLiteral("ðə"), QStringLiteral("en-US"),
        [&world] { return ErrorLibrary::open(world.account, NotationServices{}); }, keys,
        QStringLiteral("the"), world.workspaceId()));
    ShellWindow window({1280, 900});
    auto* screen = window.hold(new ErrorsScreen(world.env(), &window));
    ASSERT_TRUE(loaded(screen));
    ASSERT_TRUE(screen->hideFunctionWords());
    // "the" has 4 slips against 2 for "think", so it is missing because of the function word
    // setting and not because it ranks too low.
    EXPECT_EQ(named(screen, "word-row-the"), nullptr);
    ASSERT_EQ(screen->view()->myWords.size(), 1u);
    EXPECT_EQ(screen->view()->myWords.front().token, "the");
    // With common words shown the word is listed too, and still one of My words.
    screen->setHideFunctionWords(false);
    ASSERT_TRUE(loaded(screen));
    EXPECT_NE(named(screen, "word-row-the"), nullptr);
    EXPECT_EQ(screen->view()->myWords.size(), 1u);
}

TEST_F(ErrorsScreenTest, AFailingMyWordsWriteSaysSoAndLeavesMyWordsAsTheyWere) {
    ErrorsWorld world;
    world.failMyWords = true;
    world.addSlip("think", "θɪŋk", "sɪŋk", 3);
    ShellWindow window({1280, 900});
    auto* screen = window.hold(new ErrorsScreen(world.env(), &window));
    ASSERT_TRUE(loaded(screen));
    auto* toggle = named<PersonalTrainingToggle>(screen, "my-words-think");
    ASSERT_NE(toggle, nullptr);
    click(toggle);
    // The message and the end of the write are two separate events. Waiting for both makes sure
    // that the toggle has turned back before its state is read.
    ASSERT_TRUE(spinUntil([&] { return !snack(screen).isEmpty() && !toggle->storing(); }));
    EXPECT_EQ(snack(screen), QStringLiteral("Couldn’t update My words. Try again."));
    EXPECT_TRUE(screen->view()->myWords.empty());
    // The set of keys is checked as well as the list, since the words tab takes its marks from
    // personalKeys; a key left in it would show "think" as chosen although nothing was stored.
    EXPECT_TRUE(screen->view()->personalKeys->empty());
    EXPECT_FALSE(toggle->shownEnabled());
    EXPECT_TRUE(world.storedMyWords().empty());
}

// "TH" matches "think" and "three" whatever the case, but not "time", which has the t without the
// h. The world's counts 3, 2 and 1 fix the order of the rows.
TEST_F(ErrorsScreenTest, SearchAndOnlyMyWordsNarrowTheRows) {
    ErrorsWorld world;
    world.addSlip("think", "θɪŋk", "sɪŋk", 3);
    world.addSlip("three", "θɹi", "tɹi", 2);
    world.addSlip("time", "taɪm", "daɪm", 1);
    ShellWindow window({1280, 900});
    auto* screen = window.hold(new ErrorsScreen(world.env(), &window));
    ASSERT_TRUE(loaded(screen));
    auto* tab = named<WordsTab>(screen, "errors-words-tab");
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(tab->isWide());
    EXPECT_NE(named(tab, "errors-words-header"), nullptr);
    QWidget* clear = named(tab, "errors-word-search-clear");
    ASSERT_NE(clear, nullptr);
    // The clear button exists all the time and is merely hidden while the field is empty, so one
    // pointer can be checked through the whole test.
    EXPECT_FALSE(clear->isVisible());
    typeSearch(tab, "errors-word-search", QStringLiteral("TH"));
    EXPECT_EQ(tab->shownTokens(), (QStringList{"think", "three"}));
    EXPECT_TRUE(clear->isVisible());
    click(clear);
    EXPECT_EQ(tab->shownTokens(), (QStringList{"think", "three", "time"}));
    EXPECT_FALSE(clear->isVisible());
    // The rows are narrowed to two again first. Without that, the full list after the next search
    // could simply be the one left from the clear button.
    typeSearch(tab, "errors-word-search", QStringLiteral("TH"));
    // Spaces and punctuation alone leave nothing to search for, so this counts as no search and
    // brings back all three rows instead of matching none.
    typeSearch(tab, "errors-word-search", QStringLiteral("  ?! "));
    EXPECT_EQ(tab->shownTokens(), (QStringList{"think", "three", "time"}));
    // Empties the field so that the missing rows below are due to the My words chip alone.
    typeSearch(tab, "errors-word-search", QString());
    // Only My words with none chosen: the no-match line under the search and chip.
    click(named(tab, "errors-only-my-words"));
    EXPECT_TRUE(screen->onlyMyWords());
    EXPECT_TRUE(tab->shownTokens().isEmpty());
    EXPECT_NE(named(tab, "errors-word-search-empty"), nullptr);
    // The search field has to stay when nothing matches, or the learner would have no way back to
    // the rows.
    EXPECT_NE(named(tab, "errors-word-search"), nullptr);
}

// A wide window has room for separate filter and sort pills on the words tab, and at 560 a single
// view pill replaces both. Tabs other than words have none of the three to offer, while Train is
// there in all four rows.
TEST_F(ErrorsScreenTest, HeaderActionsFollowTheWindowWidthAndTheTab) {
    ErrorsWorld world;
    world.addSlip("think", "θɪŋk", "sɪŋk", 3);
    const struct {
        int width;
        ErrorsTab tab;
        QStringList present, absent;
    } cases[] = {
        {1280,
         ErrorsTab::words,
         {"errors-filter-pill", "errors-sort-pill", "errors-train"},
         {"errors-view-pill"}},
        {560,
         ErrorsTab::words,
         {"errors-view-pill", "errors-train"},
         {"errors-filter-pill", "errors-sort-pill"}},
        {1280,
         ErrorsTab::sounds,
         {"errors-train"},
         {"errors-view-pill", "errors-filter-pill", "errors-sort-pill"}},
        {560, ErrorsTab::commonWords, {"errors-train"}, {"errors-view-pill", "errors-filter-pill"}},
    };
    for (const auto& c : cases) {
        ShellWindow window({c.width, 900});
        auto* screen = window.hold(new ErrorsScreen(world.env(), &window));
        ASSERT_TRUE(loaded(screen));
        screen->selectTab(c.tab);
        settle();
        // The search starts at the header, so a widget of the same name elsewhere on the screen
        // cannot satisfy the check.
        for (const QString& key : c.present)
            EXPECT_NE(named(screen->header(), key), nullptr) << c.width << " " << key.toStdString();
        for (const QString& key : c.absent)
            EXPECT_EQ(named(screen->header(), key), nullptr) << c.width << " " << key.toStdString();
    }
}

TEST_F(ErrorsScreenTest, TheNarrowViewMenuShowsTheLastSeenAgeOnlyWhenAsked) {
    ErrorsWorld world;
    world.addSlip("think", "θɪŋk", "sɪŋk", 3);
    ShellWindow window({560, 900});
    auto* screen = window.hold(new ErrorsScreen(world.env(), &window));
    ASSERT_TRUE(loaded(screen));
    // Finds the row anew on each call instead of keeping a pointer, so it reads whichever row is
    // shown after the setting has changed. An absent label gives an empty string, which fails the
    // comparison rather than crashing.
    const auto countLine = [&] {
        auto* t = named<TvText>(named(screen, "word-row-think"), "word-count");
        return t ? t->shownText() : QString();
    };
    EXPECT_EQ(countLine(), QStringLiteral("× 3"));
    screen->setShowLastSeen(true);
    settle();
    // The line reads like "× 3 · 5m ago". The number of minutes is not fixed, so its two ends are
    // compared and the middle is left open.
    EXPECT_TRUE(countLine().startsWith(QStringLiteral("× 3 · "))) << countLine().toStdString();
    EXPECT_TRUE(countLine().endsWith(QStringLiteral("m ago"))) << countLine().toStdString();
    // The hide-common-words entry loads again.
    const int loads = screen->loadCount();
    screen->setHideFunctionWords(false);
    // Compared straight after the call, with no wait: a load is counted when it starts, not when
    // it is done.
    EXPECT_EQ(screen->loadCount(), loads + 1);
    // The value is already false, so this call must start nothing and the count stays at loads +
    // 1.
    screen->setHideFunctionWords(false);
    EXPECT_EQ(screen->loadCount(), loads + 1);
}

TEST_F(ErrorsScreenTest, ALongWordListGrowsAScreenfulAtATimeAsItScrolls) {
    ErrorsWorld world;
    // Thirty words are more than two pages of WordsTab::kPage, which is 14, so the list has to
    // grow more than once. Counts from 40 down to 11 give word0 to word29 a fixed order.
    for (int i = 0; i < 30; ++i)
        world.addSlip(qPrintable(QStringLiteral("word%1").arg(i)), "wɝd", "wɔd", 40 - i);
    ShellWindow window({1280, 900});
    auto* screen = window.hold(new ErrorsScreen(world.env(), &window));
    ASSERT_TRUE(loaded(screen));
    auto* tab = named<WordsTab>(screen, "errors-words-tab");
    ASSERT_NE(tab, nullptr);
    EXPECT_LT(tab->shownTokens().size(), 30);
    auto* scroll = dynamic_cast<QScrollArea*>(named(tab, "errors-words-scroll"));
    ASSERT_NE(scroll, nullptr);
    // New rows make the list longer, so the maximum is read again in each pass. The limit of ten
    // passes turns a list that stops growing into a failure instead of an endless loop.
    for (int i = 0; i < 10 && tab->shownTokens().size() < 30; ++i) {
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        settle();
    }
    ASSERT_EQ(tab->shownTokens().size(), 30);
    // First and last word together show that later pages are added below the earlier ones.
    EXPECT_EQ(tab->shownTokens().front(), QStringLiteral("word0"));
    EXPECT_EQ(tab->shownTokens().back(), QStringLiteral("word29"));
}

TEST_F(ErrorsScreenTest, RowsAreCompactBelow760AndShowTheAgeUnlessTheWindowIsNarrow) {
    ErrorsWorld world;
    world.addSlip("think", "θɪŋk", "sɪŋk", 3);
    const struct {
        int window;
        bool wide, age;
    } cases[] = {{1280, true, true}, {700, false, true}, {560, false, false}};
    for (const auto& c : cases) {
        ShellWindow window({c.window, 900});
        auto* screen = window.hold(new ErrorsScreen(world.env(), &window));
        ASSERT_TRUE(loaded(screen));
        auto* tab = named<WordsTab>(screen, "errors-words-tab");
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->isWide(), c.wide) << c.window;
        EXPECT_EQ(named(tab, "errors-words-header") != nullptr, c.wide) << c.window;
        QWidget* row = named(tab, "word-row-think");
        ASSERT_NE(row, nullptr);
        // The age can stand in a label of its own or at the end of the count line, depending on
        // the layout. Either place counts, and the count line is read only when there is no such
        // label.
        const bool age = named(row, "word-last-seen") != nullptr ||
                         named<TvText>(row, "word-count")->shownText().contains(QLatin1String("ago"));
        EXPECT_EQ(age, c.age) << c.window;
    }
}

// Both conditions have to hold. The first row fails on the flag and the last on the tab, and the
// two in between show the footer on words and on sounds.
TEST_F(ErrorsScreenTest, TheDrillPlanFooterNeedsTheWorkbenchFlagAndNeverShowsOnCommonWords) {
    const struct {
        bool workbench;
        ErrorsTab tab;
        bool shown;
    } cases[] = {{false, ErrorsTab::words, false},
                 {true, ErrorsTab::words, true},
                 {true, ErrorsTab::sounds, true},
                 {true, ErrorsTab::commonWords, false}};
    for (const auto& c : cases) {
        ErrorsWorld world;
        if (c.workbench) world.flagsOn << kErrorsWorkbenchFlag;
        ShellWindow window({1280, 900});
        auto* screen = window.hold(new ErrorsScreen(world.env(), &window));
        ASSERT_TRUE(loaded(screen));
        screen->selectTab(c.tab);
        settle();
        QWidget* footer = named(screen, "errors-drill-plan-footer");
        EXPECT_EQ(footer != nullptr, c.shown) << int(c.tab) << " " << c.workbench;
        if (!footer) continue;
        click(named(footer, "errors-build-drill-set"));
        // The world is new for each case, so exactly one request means this one click and nothing
        // left from an earlier row.
        EXPECT_EQ(world.drillSets, 1);
    }
}

TEST_F(ErrorsScreenTest, TheSoundsTabGroupsByFamilyAndOpensASoundCardWithTheSettingsLanguages) {
    ErrorsWorld world;
    world.addSlip("think", "θɪŋk", "sɪŋk", 3);
    ShellWindow window({1280, 900});
    auto* screen = window.hold(new ErrorsScreen(world.env(), &window));
    ASSERT_TRUE(loaded(screen));
    click(named(screen, "errors-tab-sounds"));
    auto* tab = named<SoundsTab>(screen, "errors-sounds-tab");
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(tab->shownFamilies(), QList<PhonemeFamily>{PhonemeFamily::dentalFricatives});
    QWidget* family = named(tab, "errors-family-dentalFricatives");
    // The three slips all concern θ, so the family has one sound: this label counts different
    // sounds, whereas the tab's own count adds up the occurrences.
    EXPECT_EQ(named<TvText>(family, "errors-family-count")->shownText(), QStringLiteral("1 sound"));
    EXPECT_EQ(named(screen, "errors-practice-card"), nullptr);
    click(named(tab, "sound-card-open-θ"));
    ASSERT_EQ(world.soundCards.size(), 1);
    // The card is asked for by the target sound θ, not the s that was heard. The language learned,
    // the source language "de", the accent and the workspace all come from the world, as the test
    // sets none of them.
    const ErrorsSoundCardRequest& r = world.soundCards.front();
    EXPECT_EQ(r.languageCode, QStringLiteral("en-US"));
    EXPECT_EQ(r.phoneme, QStringLiteral("θ"));
    EXPECT_EQ(r.sourceLanguageCode, QStringLiteral("de"));
    EXPECT_EQ(r.workspaceId, world.workspaceId());
    EXPECT_EQ(r.accentCode, world.store->accent.value());
}

// Each empty tab shows its empty state, and at every width the state has the page's room: its
// card shows whole, never in a box of its own that scrolls.
TEST_F(ErrorsScreenTest, EmptyTabsShowTheirEmptyStatesWholeAtEveryWidth) {
    ErrorsWorld world;
    // Without the grammar flag its tab would not be there to select. The workbench flag brings in
    // the drill plan footer, which competes with the empty state for height.
    world.flagsOn << kErrorsGrammarFlag << kErrorsWorkbenchFlag;
    const struct {
        ErrorsTab tab;
        const char* key;
    } cases[] = {{ErrorsTab::words, "errors-words-empty"},
                 {ErrorsTab::sounds, "errors-sounds-empty"},
                 {ErrorsTab::grammar, "errors-grammar-empty"}};
    // From a desktop window down to 390 by 560, where height is scarcest and a card that does not
    // fit would show first.
    for (QSize size : {QSize(1280, 900), QSize(650, 844), QSize(390, 720), QSize(390, 560)}) {
        ShellWindow window(size);
        auto* screen = window.hold(new ErrorsScreen(world.env(), &window));
        ASSERT_TRUE(loaded(screen));
        for (const auto& c : cases) {
            SCOPED_TRACE(
                QStringLiteral("%1 at %2×%3").arg(c.key).arg(size.width()).arg(size.height()).toStdString());
            screen->selectTab(c.tab);
            settle();
            QWidget* empty = named(screen, QString::fromLatin1(c.key));
            ASSERT_NE(empty, nullptr);
            auto* scroll = empty->findChild<QScrollArea*>();
            ASSERT_NE(scroll, nullptr);
            // A maximum of 0 means that nothing is hidden, but a card squeezed below its natural
            // height could reach that too. The next check therefore compares the height of the
            // area with the size hint of its content.
            EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << "the card scrolls in a box of its own";
            EXPECT_GE(scroll->height(), scroll->widget()->sizeHint().height());
            // Mapped to window coordinates, because a card that is whole inside its own area could
            // still lie partly below the edge of the window.
            const QRect inWindow(empty->mapTo(&window, QPoint(0, 0)), empty->size());
            EXPECT_LE(inWindow.bottom(), window.height()) << "the state runs past the window";
        }
    }
}

TEST_F(ErrorsScreenTest, ALibraryThatDoesNotOpenSaysSoInTheLearnersWordsAndTheNextRevisionLoadsAgain) {
    ErrorsWorld world;
    world.failOpen = true;
    ShellWindow window({1280, 900});
    auto* screen = window.hold(new ErrorsScreen(world.env(), &window));
    ASSERT_TRUE(spinUntil([&] { return named(screen, "errors-unavailable") != nullptr; }));
    EXPECT_FALSE(screen->view());
    // What the database said is for the log, not the learner.
    for (QWidget* w : named(screen, "errors-unavailable")->findChildren<QWidget*>())
        if (auto* t = dynamic_cast<TvText*>(w))
            EXPECT_FALSE(t->shownText().contains(QLatin1String("database is locked")));
    // Train waits for the load and does nothing more when it failed.
    (void)screen->train();
    settle();
    EXPECT_TRUE(world.trained.isEmpty());
    // The library has to be able to open before the revision changes, because that change is what
    // starts the next load.
    world.failOpen = false;
    world.revision.set(1);
    ASSERT_TRUE(loaded(screen));
    EXPECT_TRUE(screen->view());
    EXPECT_EQ(named(screen, "errors-unavailable"), nullptr);
}

TEST_F(ErrorsScreenTest, CommonWordsSearchKeepsTheTrainButtonWhichTrainsFromTheFullList) {
    ErrorsWorld world;
    world.common = QList<CommonVocabularyWord>{};
    for (int i = 0; i < 14; ++i)
        world.common->append({QStringLiteral("word%1").arg(i), QStringLiteral("wɜːd"), i + 1});
    ShellWindow window({1280, 900});
    auto* screen = window.hold(new ErrorsScreen(world.env(), &window));
    ASSERT_TRUE(loaded(screen));
    screen->selectTab(ErrorsTab::commonWords);
    settle();
    auto* tab = named<CommonWordsTab>(screen, "errors-common-words-tab");
    ASSERT_NE(tab, nullptr);
    EXPECT_NE(named(tab, "common-word-rank"), nullptr);
    typeSearch(tab, "common-words-search", QStringLiteral("zzz"));
    EXPECT_NE(named(tab, "errors-common-no-match"), nullptr);
    typeSearch(tab, "common-words-search", QStringLiteral("WORD1"));
    EXPECT_EQ(tab->shownWords().size(), 5);  // word1, word10 … word13
    click(named(tab, "common-words-train"));
    // No wait is needed here: without a chooser the run is launched within the click itself. The
    // ten words start at word0, which the search for "WORD1" hides, so they come from the full
    // list and not from the rows shown.
    ASSERT_EQ(world.trained.size(), 1);
    EXPECT_EQ(world.trained.front().size(), 10);
    EXPECT_EQ(world.trained.front().front().token, "word0");
    // A tap on a row trains that row's word, here word12, which the ten most common words do not
    // include.
    click(named(tab, "common-word-row-word12"));
    ASSERT_EQ(world.trained.size(), 2);
    EXPECT_EQ(world.trained.back().front().token, "word12");
    // Thousands of words: a page of rows first, the next as the list scrolls to its end.
    typeSearch(tab, "common-words-search", QString());
    EXPECT_EQ(tab->shownWords().size(), 14);
    // Rows narrower than 520 show the difficulty alone.
    window.resizeTo({500, 900});
    // Looked up again rather than kept, as the change of width may have replaced the tab.
    tab = named<CommonWordsTab>(screen, "errors-common-words-tab");
    ASSERT_NE(tab, nullptr);
    EXPECT_NE(named(tab, "common-word-difficulty"), nullptr);
    EXPECT_EQ(named(tab, "common-word-rank"), nullptr);
}

TEST_F(ErrorsScreenTest, ALongCommonWordsListGrowsAPageAtATimeAsItScrolls) {
    ErrorsWorld world;
    world.common = QList<CommonVocabularyWord>{};
    // More than two pages of CommonWordsTab::kPage, which is 120: three are needed, ending at 120,
    // 240 and 300 rows.
    for (int i = 0; i < 300; ++i)
        world.common->append({QStringLiteral("w%1").arg(i), QStringLiteral("wɜːd"), i + 1});
    ShellWindow window({1280, 900});
    auto* screen = window.hold(new ErrorsScreen(world.env(), &window));
    ASSERT_TRUE(loaded(screen));
    screen->selectTab(ErrorsTab::commonWords);
    settle();
    auto* tab = named<CommonWordsTab>(screen, "errors-common-words-tab");
    ASSERT_NE(tab, nullptr);
    // Taken before any scrolling, to show that the list does not build all 300 rows at once.
    const qsizetype first = tab->shownWords().size();
    EXPECT_LT(first, 300);
    auto* scroll = tab->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    for (int i = 0; i < 10 && tab->shownWords().size() < 300; ++i) {
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        settle();
    }
    EXPECT_EQ(tab->shownWords().size(), 300);
    EXPECT_EQ(tab->shownWords().back(), QStringLiteral("w299"));
}

TEST_F(ErrorsScreenTest, TrainOnCommonWordsWithoutAnySaysTheyAreNotBundled) {
    ErrorsWorld world;
    // An empty list is not the same as a language without common words: the tab is still offered
    // and shows its empty state, whereas hi-IN has no such tab at all.
    world.common = QList<CommonVocabularyWord>{};
    ShellWindow window({1280, 900});
    auto* screen = window.hold(new ErrorsScreen(world.env(), &window));
    ASSERT_TRUE(loaded(screen));
    screen->selectTab(ErrorsTab::commonWords);
    settle();
    EXPECT_NE(named(screen, "errors-common-empty"), nullptr);
    // Train follows the tab in view. The same button on the words tab would answer that there are
    // no words to practice yet.
    click(named(screen, "errors-train"));
    ASSERT_TRUE(spinUntil([&] { return !snack(screen).isEmpty(); }));
    EXPECT_EQ(snack(screen), QStringLiteral("Common words are not bundled for this language yet."));
    EXPECT_TRUE(world.trained.isEmpty());
}

TEST(ErrorsSoundGrid, CardsShareTheSectionWidthInColumns) {
    ShellWindow window({1400, 900});
    // The widths fit a gap of 12 between columns: (560 - 12) / 2 = 274 and (1120 - 3 * 12) / 4 =
    // 271. At 559 there is a single column, which has no gap and takes the whole width, so 560 is
    // where the second one starts.
    const struct { int width, columns, cardWidth; } cases[] = {{559, 1, 559}, {560, 2, 274}, {1120, 4, 271}};
    for (const auto& c : cases) {
        auto* grid = new SoundCardGrid(&window);
        // Five cards leave the last row partly filled with two columns and with four, and the card
        // width must not depend on that.
        for (int i = 0; i < 5; ++i) grid->addCard(new QWidget);
        // The height is asked for at the same width that is then set, as a layout would do, so the
        // cards get the room that their rows need.
        grid->setGeometry(0, 0, c.width, grid->heightForWidth(c.width));
        settle();
        EXPECT_EQ(grid->columns(), c.columns) << c.width;
        EXPECT_EQ(grid->cardWidth(), c.cardWidth) << c.width;
        delete grid;
    }
}

TEST(ErrorsGrammarTab, ExamplesWithoutAFixAndPatternsWithoutAnExplanationLeaveThoseLinesOut) {
    ShellWindow window({1000, 700});
    // Fix and explanation are empty strings here. The tab must leave out their widgets altogether,
    // not add them with no text, which is why the checks below look for null.
    GrammarPattern bare{.summary = "Article omitted",
                        .count = 3,
                        .lastSeen = QDateTime::currentDateTimeUtc(),
                        .examples = {{"I saw cat", ""}},
                        .explanation = ""};
    // Starts as a copy of bare, so the two patterns differ in nothing but the fix and the
    // explanation, and the count line reads ×3 for both.
    GrammarPattern full = bare;
    full.examples = {{"I saw cat", "I saw a cat"}};
    full.explanation = "Singular countable nouns need an article.";
    const struct {
        GrammarPattern pattern;
        bool fix, explanation;
    } cases[] = {{bare, false, false}, {full, true, true}};
    for (const auto& c : cases) {
        auto* tab = window.hold(new GrammarTab({.patterns = {c.pattern}}, &window));
        EXPECT_EQ(named(tab, "grammar-fix") != nullptr, c.fix);
        EXPECT_EQ(named(tab, "grammar-explanation") != nullptr, c.explanation);
        EXPECT_EQ(named<TvText>(tab, "grammar-count")->shownText(), QStringLiteral("×3"));
        // Removed before the next pass, so the window does not keep the tab of the previous
        // pattern beside the new one.
        delete tab;
    }
}

}  // namespace
}  // namespace tarvello::app::testing
