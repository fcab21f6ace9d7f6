// The Training hub over a real learner database file: the word coach card and its preview,
// "Latest exercise", the sections each configuration shows, the recommended slips read from
// stored takes, the books' ways into the shelf, and the workbench preview.

#include "screens/training_hub/library_home_screen.hpp"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include "../../../engine/coaching/tests/take_fixture.hpp"
#include "screens/training_hub/tests/hub_test_support.hpp"
#include "screens/training_hub/textbooks_block.hpp"
#include "testsupport/wait/rest_wait.hpp"
#include "widgets/notice/snack_bar.hpp"

namespace tarvello::app::testing {
namespace {

// The hub's world: the French-for-English workspace of a real settings store and its
// database, with what the hub handed on recorded.
struct HubWorld : StoreAccount {
    // `featureEnabled` answers from this list, so a test that wants more sections adds their flags
    // before it builds the hub.
    QStringList flagsOn{QStringLiteral("library.myPitch"), QStringLiteral("library.textbooks")};
    // One entry per `trainWords` call, holding the words in the order the hub passed them.
    std::vector<std::vector<WordAggregate>> trained;
    int sessionsOpened = 0;
    QList<ShelfOpening> shelves;
    QList<QWidget*> pushed;
    QStringList repairs;
    int showAll = 0;

    // Both languages are set before any hub exists, so the hub resolves its workspace from them;
    // the first test checks that the result is `fr-fr`.
    HubWorld() {
        store->l1Language.set(QStringLiteral("en"));
        store->l2Language.set(QStringLiteral("fr-FR"));
    }
    // Every call opens a handle of its own on the same account, so what a test wrote and closed
    // earlier is there for the hub to read.
    ErrorLibraryHandleOpener opener() {
        return [this] { return ErrorLibrary::open(account, NotationServices{}); };
    }
    // Stores the same marker in `times` separate calls, so the word's error count grows with each
    // one. The context has to name the hub's languages and workspace, or the slip would belong to
    // another workspace.
    void addSlip(const char* word, const char* expected, const char* actual, int times = 1) {
        auto library = await(ErrorLibrary::open(account, NotationServices{}));
        engine::AccentMarker marker;
        marker.word = word;
        marker.expectedIpa = expected;
        marker.actualIpa = actual;
        marker.editDistance = 1;
        PersistedCaptureContext context;
        context.l1Code = "en";
        context.l2Code = "fr-FR";
        context.workspaceId = "fr-fr";
        for (int i = 0; i < times; ++i)
            (void)await(
                library->addAccentMarkers({marker}, QDateTime::currentDateTimeUtc(), std::nullopt, context));
        // The handle is closed before returning, so a hub built next reads the finished writes
        // through its own.
        await(library->close());
    }
    // A free-speech take of yesterday whose phones slipped as given.
    void addTake(const std::vector<std::string>& words, const std::vector<Phone>& phones) {
        auto library = await(ErrorLibrary::open(account, NotationServices{}));
        // The time is one day before now, computed at run time, so the take stays recent for the
        // rolling-days query whenever the test runs.
        Capture c = take(0, QDateTime::currentMSecsSinceEpoch() - kDayMs, takeJson(words, phones));
        // The take goes in without an id, so repeated calls, three in a row in one test, cannot
        // hand in the same one.
        c.id.reset();
        c.l1Code = "en";
        c.l2Code = "fr-FR";
        c.workspaceId = "fr-fr";
        (void)await(library->addCapture(c));
        await(library->close());
    }
    // The callbacks capture `this`, so the world must outlive the hub. Tests declare the world
    // before the window, which means the window and the hub it holds are destroyed first.
    // `commonWords` is left unset, so previewed words come only from stored slips unless a test
    // supplies its own.
    LibraryHomeScreen::Env env() {
        LibraryHomeScreen::Env e;
        e.settings = store.get();
        e.openLibrary = opener();
        e.featureEnabled = [this](const QString& f) { return flagsOn.contains(f); };
        // A plain widget with a fixed name and some height stands in for the catalogue, so tests
        // can find it and follow its lifetime without real exercises.
        e.catalog = [](QWidget* parent, const ActiveWorkspace&) {
            auto* w = new QWidget(parent);
            w->setObjectName(QStringLiteral("exercise-catalog-stand-in"));
            w->setMinimumHeight(120);
            return w;
        };
        // The ready future makes the practice count as finished at once; only the words handed
        // over are of interest.
        e.trainWords = [this](QWidget*, const std::vector<WordAggregate>& words, const ActiveWorkspace&) {
            trained.push_back(words);
            return QtFuture::makeReadyFuture();
        };
        e.openLatest = [this](QWidget*, const ExerciseSessionRow&) { ++sessionsOpened; };
        e.shelf = [this](QWidget*, const ShelfOpening& o) {
            shelves.append(o);
            return new QWidget;
        };
        e.workbench = [](QWidget*) { return new QWidget; };
        // Answering `true` at once also sends the section into its reload after a fix, so the
        // cards may be rebuilt soon after the click.
        e.recommended.openRepairQueue = [this](QWidget*, const PronunciationPattern& p,
                                               const ActiveWorkspace&) {
            repairs.append(QString::fromStdString(p.phone));
            return QtFuture::makeReadyFuture(true);
        };
        e.recommended.showAll = [this] { ++showAll; };
        // Screens are recorded and not shown, so the hub stays in the window and the list length
        // counts the pushes.
        e.push = [this](QWidget*, QWidget* screen) { pushed.append(screen); };
        return e;
    }
};

TEST(LibraryHome, WithoutTakesTheCardInvitesAFirstTakeAndLatestOpensNothing) {
    HubWorld world;
    ShellWindow window({1280, 900});
    auto* hub = window.hold(new LibraryHomeScreen(world.env(), &window));
    // The preview is loaded asynchronously; reading the words before the future finishes could
    // pass merely because nothing had arrived yet.
    ASSERT_TRUE(spinUntil([&] { return hub->wordPreviewLoaded().isFinished(); }));
    EXPECT_TRUE(hub->previewWords().empty());
    EXPECT_EQ(hub->workspace().id, QStringLiteral("fr-fr"));
    ASSERT_NE(named<QWidget>(hub, QStringLiteral("library-word-coach-preview")), nullptr);

    // The built-in configuration: headline, word coach card, catalogue and books only.
    for (const char* present :
         {"library-title", "library-training-hero-card", "exercise-catalog-stand-in", "textbooks-block"})
        EXPECT_NE(named<QWidget>(hub, QString::fromLatin1(present)), nullptr) << present;
    // These three depend on flags that the default `flagsOn` does not contain.
    for (const char* absent : {"recommended-now-section", "program-path-schematic", "library-workbench-card"})
        EXPECT_EQ(named<QWidget>(hub, QString::fromLatin1(absent)), nullptr) << absent;

    // With no stored session the call must still complete, and it answers with a notice instead of
    // opening or pushing anything.
    auto latest = hub->openLatestExercise();
    ASSERT_TRUE(spinUntil([&] { return latest.isFinished(); }));
    TvSnackBar* bar = TvSnackBar::shownIn(hub);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), QString::fromUtf8("No exercises yet — finish a practice session first."));
    EXPECT_EQ(world.sessionsOpened, 0);
    EXPECT_TRUE(world.pushed.isEmpty());
    saveHubGallery(window, QStringLiteral("hub-builtin-light-1280"));
}

// The preview sits in a reading-aid gate for the target language: with an aid that applies
// (pinyin for Mandarin, while the learner keeps it on) the box is 152 high and each word carries
// its readings; otherwise 112 and painted words.
TEST(LibraryHome, AReadingAidThatAppliesMakesThePreviewTallerWithReadings) {
    struct Case {
        const char* target;
        bool aidOn;
        int height;
        int wordsWithReadings;
    };
    for (const Case& c :
         {Case{"fr-FR", true, 112, 0}, Case{"zh-CN", true, 152, 2}, Case{"zh-CN", false, 112, 0}}) {
        HubWorld world;
        world.store->l2Language.set(QString::fromLatin1(c.target));
        // `awaitDone` returns the future's result, which a `QFuture<void>` does not have; the
        // continuation turns it into a `QFuture<bool>`. The setting is saved before the hub is
        // built, so the first preview already follows it.
        awaitDone(world.store->setReadingAidEnabled(c.aidOn).then([] { return true; }));
        LibraryHomeScreen::Env env = world.env();
        // The database holds no slips here, so both preview words come from this list. That is
        // where the 2 in the Mandarin case comes from: each word carries its readings.
        env.commonWords = [](const QString&, const QString&) {
            WordAggregate hello, thanks;
            hello.token = "你好";
            thanks.token = "谢谢";
            return QtFuture::makeReadyFuture(QList<WordAggregate>{hello, thanks});
        };
        ShellWindow window({1280, 900});
        auto* hub = window.hold(new LibraryHomeScreen(env, &window));
        ASSERT_TRUE(spinUntil([&] { return hub->wordPreviewLoaded().isFinished(); }));
        settle();
        EXPECT_EQ(hub->previewWords().size(), 2u) << c.target;
        auto* preview = named<QWidget>(hub, QStringLiteral("library-word-coach-preview"));
        ASSERT_NE(preview, nullptr) << c.target;
        EXPECT_EQ(preview->height(), c.height) << c.target << c.aidOn;
        // Words with readings are widgets that can be counted by name, while painted words leave
        // no such children, hence 0.
        EXPECT_EQ(preview->findChildren<QWidget*>(QStringLiteral("library-word-coach-preview-word")).size(),
                  c.wordsWithReadings)
            << c.target << c.aidOn;
        if (c.wordsWithReadings) saveHubGallery(window, QStringLiteral("hub-reading-aid-light-1280"));

        // Switching the aid while the hub is shown rebuilds the preview to match.
        awaitDone(world.store->setReadingAidEnabled(!c.aidOn).then([] { return true; }));
        settle();
        // The old pointer must not be used after the switch. Replaced and new preview may both
        // still be children of the hub under the same name, so the visible one is picked.
        preview = nullptr;
        for (QWidget* w : hub->findChildren<QWidget*>(QStringLiteral("library-word-coach-preview")))
            if (w->isVisible()) preview = w;  // the replaced one is hidden until it goes
        ASSERT_NE(preview, nullptr);
        // `!c.aidOn` is the state after the switch. Mandarin starting with the aid on goes from
        // 152 to 112, Mandarin starting with it off goes from 112 to 152, and French stays at 112.
        const bool applies = QString::fromLatin1(c.target).startsWith("zh") && !c.aidOn;
        EXPECT_EQ(preview->height(), applies ? 152 : 112) << c.target << "switched";
    }
}

TEST(LibraryHome, LatestExerciseOpensOnlyTheWorkspacesLatestWordPractice) {
    HubWorld world;
    // Writes one started session of the given kind and workspace; `minutesAgo` places it in time
    // relative to the others.
    const auto addSession = [&world](const char* kind, const char* workspace, int minutesAgo) {
        auto library = await(ErrorLibrary::open(world.account, NotationServices{}));
        const std::int64_t id = await(library->startExerciseSession(
            {.kind = kind,
             .l2Code = "fr-FR",
             .plannedCount = 3,
             .startedAt = QDateTime::currentDateTime().addSecs(-60 * minutesAgo),
             .workspaceId = workspace,
             .l1Code = "en"}));
        await(library->close());
        return id;
    };
    // Another kind and another workspace do not count.
    addSession("drill", "fr-fr", 1);
    // Both decoys start one minute ago, later than the matching session added below at 30 minutes
    // ago. Picking the newest row without filtering by kind and workspace would therefore choose
    // wrongly.
    addSession("word_practice", "de-de", 1);
    ShellWindow window({1280, 900});
    auto* hub = window.hold(new LibraryHomeScreen(world.env(), &window));
    auto none = hub->openLatestExercise();
    ASSERT_TRUE(spinUntil([&] { return none.isFinished(); }));
    EXPECT_EQ(world.sessionsOpened, 0);
    ASSERT_NE(TvSnackBar::shownIn(hub), nullptr);

    // The session is added while the hub already exists, so the second call only succeeds if it
    // reads the database again and does not reuse the earlier empty answer.
    addSession("word_practice", "fr-fr", 30);
    auto found = hub->openLatestExercise();
    ASSERT_TRUE(spinUntil([&] { return found.isFinished(); }));
    EXPECT_EQ(world.sessionsOpened, 1);
}

TEST(LibraryHome, ThePreviewAndTrainWordsReadTheWorkspacesErrorWords) {
    HubWorld world;
    // Three slips against five for "le": ordering by frequency alone would put "le" first, so
    // finding "grenouille" at the front shows that the function word was left out.
    world.addSlip("grenouille", "ɡʁənuj", "ɡrənuj", 3);
    world.addSlip("le", "lə", "li", 5);  // a function word: never previewed
    ShellWindow window({1280, 900});
    auto* hub = window.hold(new LibraryHomeScreen(world.env(), &window));
    ASSERT_TRUE(spinUntil([&] { return hub->wordPreviewLoaded().isFinished(); }));
    ASSERT_FALSE(hub->previewWords().empty());
    EXPECT_EQ(hub->previewWords().front().token, "grenouille");
    for (const WordAggregate& w : hub->previewWords()) EXPECT_NE(w.token, "le");

    auto* train = named<QAbstractButton>(hub, QStringLiteral("library-word-coach-train"));
    ASSERT_NE(train, nullptr);
    QTest::mouseClick(train, Qt::LeftButton);
    // The click only starts the work; the words reach `trainWords` later, so the test waits for
    // the first recorded call.
    ASSERT_TRUE(spinUntil([&] { return !world.trained.empty(); }));
    ASSERT_FALSE(world.trained.front().empty());
    EXPECT_EQ(world.trained.front().front().token, "grenouille");
    saveHubGallery(window, QStringLiteral("hub-words-light-1280"));
}

TEST(LibraryHome, RecommendedSlipsGiveOneCardPerNameAndFixOpensTheCoach) {
    HubWorld world;
    world.flagsOn << QStringLiteral("library.recommendedNow") << QStringLiteral("library.curriculum")
                  << QStringLiteral("library.workbench");
    // s and z are both hissing sounds; θ is a name of its own.
    for (int i = 0; i < 3; ++i)
        world.addTake(
            {"sa", "zone", "thé"},
            {{0, "s", "likely_issue", 30}, {1, "z", "likely_issue", 30}, {2, "θ", "likely_issue", 20}});
    ShellWindow window({1280, 1400});
    auto* hub = window.hold(new LibraryHomeScreen(world.env(), &window));
    auto* section = named<RecommendedNowSection>(hub, QStringLiteral("recommended-now-section"));
    ASSERT_NE(section, nullptr);
    // The section starts hidden and empty and fills when its own load finishes, so the cards
    // cannot be looked up before this.
    ASSERT_TRUE(spinUntil([&] { return !section->shown().empty(); }));
    QStringList cards;
    for (const auto& p : section->shown()) cards.append(QString::fromStdString(p.phone));
    // Which of the two phones represents the shared name is left open; the sum only demands
    // exactly one card for both.
    EXPECT_EQ(cards.count(QStringLiteral("s")) + cards.count(QStringLiteral("z")), 1)
        << cards.join(',').toStdString();
    ASSERT_NE(named<QWidget>(hub, QString::fromUtf8("recommended-now-card-θ")), nullptr);

    auto* fix = named<QAbstractButton>(hub, QString::fromUtf8("recommended-now-fix-θ"));
    ASSERT_NE(fix, nullptr);
    QTest::mouseClick(fix, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !world.repairs.isEmpty(); }));
    EXPECT_EQ(world.repairs, QStringList{QString::fromUtf8("θ")});
    auto* showAll = named<QAbstractButton>(hub, QStringLiteral("recommended-now-show-all"));
    ASSERT_NE(showAll, nullptr);
    QTest::mouseClick(showAll, Qt::LeftButton);
    // `showAll` is called directly from the button's handler, so the count can be checked without
    // waiting.
    EXPECT_EQ(world.showAll, 1);

    // Both flags: the schematic and the workbench entry, whose preview shows the starter sounds.
    EXPECT_NE(named<ProgramPathSchematic>(hub, QStringLiteral("program-path-schematic")), nullptr);
    ASSERT_TRUE(spinUntil([&] { return hub->workbenchPreviewLoaded().isFinished(); }));
    QStringList symbols;
    for (const auto& r : hub->workbenchRows()) symbols.append(r.symbol);
    // No row source is set up for the workbench here, and the comparison is on order as well as
    // content.
    EXPECT_EQ(symbols, (QStringList{QString::fromUtf8("θ"), QString::fromUtf8("ɹ"), QStringLiteral("s"),
                                    QStringLiteral("l")}));
    auto* workbench = named<QWidget>(hub, QStringLiteral("library-workbench-card"));
    ASSERT_NE(workbench, nullptr);
    QTest::mouseClick(workbench, Qt::LeftButton);
    EXPECT_EQ(world.pushed.size(), 1);
    // The section's title opens it too.
    auto* heading = named<QWidget>(hub, QStringLiteral("library-workbench-header"));
    ASSERT_NE(heading, nullptr);
    QTest::mouseClick(heading, Qt::LeftButton);
    // The count is cumulative: one push from the card and one from the heading.
    EXPECT_EQ(world.pushed.size(), 2);
    saveHubGallery(window, QStringLiteral("hub-all-flags-light-1280"));
}

TEST(LibraryHome, WithoutPatternsTheSectionTakesNoSpace) {
    HubWorld world;
    world.flagsOn << QStringLiteral("library.recommendedNow");
    ShellWindow window({1280, 900});
    auto* hub = window.hold(new LibraryHomeScreen(world.env(), &window));
    auto* section = named<RecommendedNowSection>(hub, QStringLiteral("recommended-now-section"));
    ASSERT_NE(section, nullptr);
    // An empty result changes nothing visible, so there is no state to wait for; the test waits
    // for activity to settle and then checks that the section is still empty.
    test_wait::waitForRest();
    EXPECT_TRUE(section->shown().empty());
    EXPECT_FALSE(section->isVisible());
    // Hiding alone is not enough: the heading and its button must not have been created either.
    EXPECT_TRUE(section->findChildren<QWidget*>().isEmpty());
}

TEST(LibraryHome, BooksOpenTheShelfWithTheirDialogAndLevel) {
    HubWorld world;
    ShellWindow window({1280, 900});
    auto* hub = window.hold(new LibraryHomeScreen(world.env(), &window));
    auto* block = named<TextbooksBlock>(hub, QStringLiteral("textbooks-block"));
    ASSERT_NE(block, nullptr);
    // The hub's headings are set in the theme's heading family, not the platform's font.
    int headings = 0;
    // Headings are recognised by their weight, and the count below keeps the loop from passing
    // when no label matches.
    for (QLabel* label : hub->findChildren<QLabel*>())
        if (label->font().weight() >= QFont::ExtraBold) {
            ++headings;
            EXPECT_EQ(label->font().family(), tokens::kFamilyGeist) << label->text().toStdString();
        }
    EXPECT_GE(headings, 2);
    // Generation is not offered: the adaptive row holds the finder alone and shows no bar.
    const auto adaptive = block->cards(QStringLiteral("textbooks-row-adaptive"));
    ASSERT_EQ(adaptive.size(), 1);
    EXPECT_EQ(block->row(QStringLiteral("textbooks-row-adaptive"))->horizontalScrollBarPolicy(),
              Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(block->row(QStringLiteral("textbooks-row-curated"))->horizontalScrollBarPolicy(),
              Qt::ScrollBarAlwaysOn);
    // The order of clicks fixes the indices checked below: the finder is `shelves[0]`, the
    // catalogue of all texts `shelves[1]`, and the B1 book `shelves[2]`.
    QTest::mouseClick(adaptive.front(), Qt::LeftButton);
    const auto curated = block->cards(QStringLiteral("textbooks-row-curated"));
    ASSERT_EQ(curated.size(), 13);
    // The curated covers with the design kit's marks.
    if (auto* page = hub->findChild<QScrollArea*>()) page->ensureWidgetVisible(curated.front());
    settle();
    saveHubGallery(window, QStringLiteral("hub-curated-books-light-1280"));
    EXPECT_EQ(curated.front()->config().textbook.id, QStringLiteral("catalog-all-texts"));
    QTest::mouseClick(curated.front(), Qt::LeftButton);
    // The book is found by its id, so the test does not depend on its position in the row.
    for (TextbookCard* card : curated)
        if (card->config().textbook.id == QStringLiteral("book-b1-city"))
            QTest::mouseClick(card, Qt::LeftButton);
    ASSERT_EQ(world.shelves.size(), 3);
    EXPECT_EQ(world.shelves[0], (ShelfOpening{.finder = true}));
    // A default `ShelfOpening` means no dialog and no level: the first curated card opens the
    // plain shelf.
    EXPECT_EQ(world.shelves[1], ShelfOpening{});
    EXPECT_EQ(world.shelves[2], (ShelfOpening{.level = QStringLiteral("B1")}));
    EXPECT_EQ(world.pushed.size(), 3);
    EXPECT_EQ(curated.front()->footerText(), QStringLiteral("Open"));
    EXPECT_EQ(adaptive.front()->width(), 224);

    // Narrow: the browse line goes and the cards shrink to 172 as a whole.
    window.resizeTo({480, 900});
    // The narrow window folds the word coach card, which builds the page afresh.
    block = named<TextbooksBlock>(hub, QStringLiteral("textbooks-block"));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->cards(QStringLiteral("textbooks-row-curated")).front()->width(), 172);
    EXPECT_TRUE(named<QWidget>(hub, QStringLiteral("library-browse"))->isHidden());
    saveHubGallery(window, QStringLiteral("hub-builtin-light-480"));
}

TEST(LibraryHome, BelowA720WideWindowTheCardFoldsToItsTitleAndMainButton) {
    HubWorld world;
    struct Case {
        int width;
        bool compact;
    };
    // 719 and 720 are the two sides of the limit: 719 folds the card, while 720 itself still
    // counts as wide.
    for (const Case& c : {Case{719, true}, Case{720, false}}) {
        ShellWindow window({c.width, 900});
        auto* hub = window.hold(new LibraryHomeScreen(world.env(), &window));
        auto* expand = named<QAbstractButton>(hub, QStringLiteral("library-training-hero-expand"));
        EXPECT_EQ(expand != nullptr, c.compact) << c.width;
        auto* preview = named<QWidget>(hub, QStringLiteral("library-word-coach-preview"));
        ASSERT_NE(preview, nullptr);
        // The preview exists in both forms and is only hidden when folded, so the test checks
        // visibility and not presence. The train button stays visible either way.
        EXPECT_EQ(preview->isVisible(), !c.compact) << c.width;
        EXPECT_TRUE(named<QWidget>(hub, QStringLiteral("library-word-coach-train"))->isVisible());
        if (!expand) continue;
        EXPECT_EQ(expand->toolTip(), QStringLiteral("Expand"));
        QTest::mouseClick(expand, Qt::LeftButton);
        settle();
        // Widgets are looked up by name again after the click, as expanding may replace the card
        // and leave earlier pointers stale.
        EXPECT_TRUE(named<QWidget>(hub, QStringLiteral("library-word-coach-preview"))->isVisible());
        EXPECT_TRUE(named<QWidget>(hub, QStringLiteral("library-word-coach-history"))->isVisible());
        EXPECT_EQ(named<QAbstractButton>(hub, QStringLiteral("library-training-hero-expand"))->toolTip(),
                  QStringLiteral("Collapse"));
        saveHubGallery(window, QStringLiteral("hub-compact-expanded-light-719"));
    }
}

// An exercise started from the catalogue may still be asking for its plan when the window crosses
// 720: the card folds or opens, and the catalogue it started from stays, so its answer still
// reaches a launcher that lives.
TEST(LibraryHome, FoldingTheCardKeepsTheRestOfThePage) {
    HubWorld world;
    ShellWindow window({1280, 900});
    auto* hub = window.hold(new LibraryHomeScreen(world.env(), &window));
    // `QPointer` turns null when its widget is destroyed, so a rebuilt catalogue is noticed even
    // though a new one with the same name would be found.
    const QPointer<QWidget> catalog = named<QWidget>(hub, QStringLiteral("exercise-catalog-stand-in"));
    ASSERT_NE(catalog, nullptr);
    // The widths fold, open and fold the card again, so the limit is crossed in both directions on
    // one hub.
    for (int width : {480, 1280, 480}) {
        window.resizeTo({width, 900});
        settle();
        ASSERT_FALSE(catalog.isNull()) << "the catalogue was built afresh at " << width;
        EXPECT_TRUE(catalog->isVisible()) << width;
        EXPECT_EQ(named<QAbstractButton>(hub, QStringLiteral("library-training-hero-expand")) != nullptr,
                  width < 720)
            << width;
        // Exactly one card may remain after each change; a replaced card left in the page would
        // make this 2.
        EXPECT_EQ(hub->findChildren<QWidget*>(QStringLiteral("library-training-hero-card")).size(), 1)
            << width;
    }
    // The loop ended at 480, so the card is folded and has its expand button. Unfolding by click
    // must spare the catalogue just as resizing does.
    QTest::mouseClick(named<QAbstractButton>(hub, QStringLiteral("library-training-hero-expand")),
                      Qt::LeftButton);
    settle();
    EXPECT_FALSE(catalog.isNull()) << "unfolding the card built the page afresh";
    EXPECT_TRUE(named<QWidget>(hub, QStringLiteral("library-word-coach-preview"))->isVisible());
}

// Saves four pictures, one for each pairing of brightness and width, such as `hub-flags-dark-480`.
// Nothing is compared with a reference; the assertions only make sure the content has loaded.
TEST(LibraryHomeGallery, WideAndNarrowLightAndDark) {
    for (auto brightness : {tokens::Brightness::light, tokens::Brightness::dark})
        for (int width : {1280, 480}) {
            // Each picture gets its own world, so takes and slips do not pile up from one pass to
            // the next.
            HubWorld world;
            world.flagsOn << QStringLiteral("library.recommendedNow") << QStringLiteral("library.curriculum")
                          << QStringLiteral("library.workbench");
            world.addTake({"sa", "thé"}, {{0, "s", "likely_issue", 30}, {1, "θ", "likely_issue", 20}});
            world.addSlip("grenouille", "ɡʁənuj", "ɡrənuj", 3);
            ShellWindow window({width, 2000}, brightness);
            auto* hub = window.hold(new LibraryHomeScreen(world.env(), &window));
            ASSERT_TRUE(spinUntil([&] { return hub->wordPreviewLoaded().isFinished(); }));
            auto* section = named<RecommendedNowSection>(hub, QStringLiteral("recommended-now-section"));
            // The preview and the recommended cards load independently, so both are awaited before
            // the picture is taken.
            ASSERT_TRUE(spinUntil([&] { return !section->shown().empty(); }));
            saveHubGallery(window, QStringLiteral("hub-flags-%1-%2")
                                       .arg(brightness == tokens::Brightness::dark ? "dark" : "light")
                                       .arg(width));
        }
}

}  // namespace
}  // namespace tarvello::app::testing
