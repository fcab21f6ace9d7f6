/*
 * Drives the paste-text screen on real widgets and, in the last tests, the two plain functions
 * that choose its sounds and build its practice set. A text goes in through setTexts(), analyze()
 * works on it in the thread pool, and the result in analysis() decides the focus, the words shown
 * and the set handed to the practise callback. Loading the material, the analysis and saving all
 * finish later, so the tests wait with spinUntil() before they look, and analysing needs the
 * material to be ready first. The global thread pool and the clipboard are shared by the whole
 * process, so a test that changes the pool's limit puts it back.
 */
#include <QAbstractButton>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSemaphore>
#include <QThreadPool>

#include "l10n/localization.hpp"
#include "screens/library/paste_text_screen.hpp"
#include "screens/library/tests/shelf_fixture.hpp"
#include "services/own_texts/own_text_entry.hpp"
#include "widgets/library/library_look.hpp"
#include "widgets/notice/snack_bar.hpp"

namespace tarvello::app {
namespace {

using namespace shelf_test;

// Keeps the set's order and any repeats, so comparing the lists checks the sequence and comparing
// with a QSet finds duplicates.
QStringList itemIds(const TrainingSet& set) {
    QStringList ids;
    for (const TrainingSetItem& item : set.items) ids << item.id;
    return ids;
}

// Lists the words left on show, with a star after a marked one, as in "shop*". isVisibleTo() asks
// whether a word is hidden inside the root, so the answer does not depend on the window itself
// being on screen.
QStringList shownWords(QWidget& root) {
    QStringList words;
    for (QLabel* l : root.findChildren<QLabel*>("paste-word"))
        if (l->isVisibleTo(&root)) words << l->text() + (l->property("marked").toBool() ? "*" : "");
    return words;
}

TEST(PasteTextScreenTest, AnalysesFocusesRestoresAndSavesBeforePractising) {
    ShelfAccount world;
    // Records the set together with the index of the item to start at. It stands before the window
    // because the screen's callback writes into it.
    QList<std::pair<TrainingSet, int>> practised;
    ShelfWindow window({1280, 900});
    PasteTextScreen::Env env{world.ownTexts.get(), ready(shippedInput("en-US")),
                             [&](const TrainingSet& set, int item) {
                                 practised << std::pair{set, item};
                             }};
    auto* screen = window.hold(new PasteTextScreen(env, &window));
    // This label appears when the list of recent texts has been read and found empty. That read is
    // separate from the practice material, which isReady() reports.
    ASSERT_TRUE(spinUntil([&] { return window.findChild<QLabel*>("paste-text-no-recent") != nullptr; }));
    ASSERT_TRUE(screen->isReady());

    // An empty text only says so.
    screen->setTexts("", "   ");
    QTest::mouseClick(window.findChild<QAbstractButton*>("paste-text-analyze"), Qt::LeftButton);
    EXPECT_EQ(TvSnackBar::shownIn(screen)->text(), "Paste text first.");
    EXPECT_FALSE(screen->analysis());

    // thin and shop: s ranks first, so it is the focus and only shop shows, marked.
    screen->setTexts("", "thin shop");
    {
        // The pool is held until the click has returned: a worker that finishes before the
        // screen asks for its answer would otherwise hand it over at once, and the panel would
        // never show however the work ran.
        QThreadPool* pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        QSemaphore hold;
        // With one thread allowed, the waiting job occupies it and the analysis has to queue
        // behind. The old limit is restored afterwards because the pool is shared.
        pool->setMaxThreadCount(1);
        pool->start([&hold] { hold.acquire(); });
        QTest::mouseClick(window.findChild<QAbstractButton*>("paste-text-analyze"), Qt::LeftButton);
        // These two are EXPECT and not ASSERT on purpose of the block: returning early would leave
        // the waiting job stuck on a semaphore that no longer exists, and the pool at one thread.
        EXPECT_TRUE(screen->isAnalyzing()) << "the analysis runs off the window's thread";
        EXPECT_TRUE(window.findChild<QWidget*>("paste-text-analyzing"));
        hold.release();
        pool->setMaxThreadCount(threads);
    }
    ASSERT_TRUE(spinUntil([&] { return screen->analysis().has_value(); }));
    EXPECT_FALSE(window.findChild<QWidget*>("paste-text-analyzing"));
    EXPECT_EQ(screen->focusSound(), "s");
    EXPECT_EQ(shownWords(window), QStringList({"shop*"}));
    saveGallery(window, "paste-text-light-1280");
    // Removes the focus, so the top three sounds count: "thin" comes back and both words are
    // marked. The set practised below is built from this state, which is why its targets are the
    // top three and not just "s".
    QTest::mouseClick(window.findChild<QAbstractButton*>("paste-sound-all"), Qt::LeftButton);
    EXPECT_EQ(shownWords(window), QStringList({"thin*", "shop*"}));

    // Practising saves first and starts the set at the text; the text comes back in the recent
    // list and restores as a new text.
    QTest::mouseClick(window.findChild<QAbstractButton*>("paste-text-practise"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return practised.size() == 1; }));
    // Read after the callback has fired, so finding the text here shows that it was stored by the
    // time practice began.
    const auto stored = awaitShelf(world.ownTexts->load());
    ASSERT_EQ(stored.size(), 1);
    const TrainingSet& set = practised.first().first;
    EXPECT_EQ(practised.first().second, 0);
    ASSERT_FALSE(set.items.isEmpty());
    // The set's first item carries the stored text's id behind a prefix, which ties what is
    // practised to the saved entry.
    EXPECT_EQ(set.items.first().id, "paste-" + stored.first().id);
    EXPECT_EQ(set.items.first().kind, TrainingSetItemKind::pastedText);
    EXPECT_EQ(set.items.first().subtitle, "Your text · 2 words");
    EXPECT_EQ(set.targetSounds, screen->analysis()->rankedSounds.mid(0, 3)) << "no focus: the top three";
    EXPECT_LE(set.items.size(), 8);
    EXPECT_GT(set.items.size(), 1) << "English ships drills, pairs or scripts for these sounds";
    const QStringList ids = itemIds(set);
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), ids.size()) << "no item twice";

    // The preview lists the same set; one of its items starts the set there.
    const QString second = set.items[1].id;
    QTest::mouseClick(window.findChild<QAbstractButton*>("paste-set-item-" + second), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return practised.size() == 2; }));
    // The first start was at index 0, the text itself; pressing the second item of the preview
    // passes the same set with index 1.
    EXPECT_EQ(practised.last().second, 1);
    EXPECT_EQ(practised.last().first.items[1].id, second);
    ASSERT_TRUE(
        spinUntil([&] { return window.findChild<QAbstractButton*>("paste-recent-" + stored.first().id); }));
    // Emptied first, so the text found in the field afterwards can only have come from the recent
    // entry.
    window.findChild<QPlainTextEdit*>("paste-text-text")->clear();
    QTest::mouseClick(window.findChild<QAbstractButton*>("paste-recent-" + stored.first().id),
                      Qt::LeftButton);
    EXPECT_EQ(window.findChild<QPlainTextEdit*>("paste-text-text")->toPlainText(), "thin shop");
    ASSERT_TRUE(spinUntil([&] { return screen->analysis().has_value(); }));
    // The restored text gets a passage id of its own and does not stand for the stored entry it
    // came from.
    EXPECT_NE(screen->analysis()->passage.id, stored.first().id);
}

TEST(PasteTextScreenTest, StacksBelow980AndSizesTheAnalysisPanelFromTheColumn) {
    ShelfAccount world;
    TrainingSetPlannerInput input;
    // No drills, pairs or scripts are needed here, since only the layout is measured.
    input.languageCode = "en-US";
    struct Case {
        int width;
        bool wide;
        int panel;
    };
    for (const Case c :
         {Case{979, false, 0}, Case{980, true, 454}, Case{1000, true, 474}, Case{1400, true, 674}}) {
        ShelfWindow window({c.width, 900});
        auto* screen = window.hold(new PasteTextScreen({world.ownTexts.get(), ready(input)}, &window));
        QApplication::processEvents();
        EXPECT_EQ(screen->isWide(), c.wide) << c.width;
        if (c.wide) {
            EXPECT_EQ(screen->analysisPanelWidth(), c.panel) << c.width;
        }
        if (c.width == 979) saveGallery(window, "paste-text-light-979");
    }
}

TEST(PasteTextFocusTest, FocusOrTopThreeAndTheirHitsOrAll) {
    PasteAnalysis a;
    // The ranking holds four sounds, so that "r" falls outside the top three, and "ʃ" is ranked
    // without having a hit.
    a.rankedSounds = {"s", "θ", "ʃ", "r"};
    a.passage.phonemeHits = {{"θ", 2}, {"s", 3}, {"r", 1}};
    EXPECT_EQ(pasteTextFocus(a, "r").sounds, QStringList({"r"}));
    EXPECT_EQ(pasteTextFocus(a, "r").hits, PhonemeHits({{"r", 1}}));
    EXPECT_EQ(pasteTextFocus(a, std::nullopt).sounds, QStringList({"s", "θ", "ʃ"}));
    // The hits are cut down to the three chosen sounds: "r" goes because it ranks fourth, and "ʃ"
    // adds no entry because the passage has none for it.
    EXPECT_EQ(pasteTextFocus(a, std::nullopt).hits, PhonemeHits({{"θ", 2}, {"s", 3}}));
    // "ʒ" is neither ranked nor hit, so filtering would leave nothing. The whole table is returned
    // instead of an empty one.
    EXPECT_EQ(pasteTextFocus(a, "ʒ").hits, a.passage.phonemeHits) << "none of the chosen: every hit";
}

TEST(PasteTextScreenTest, PanelTitlesTakeTheThemesInk) {
    ShelfAccount world;
    for (const auto brightness : {tokens::Brightness::light, tokens::Brightness::dark}) {
        ShelfWindow window({1280, 900}, brightness);
        window.hold(new PasteTextScreen({world.ownTexts.get(), ready({})}, &window));
        // The expected colour is taken from the window's own palette, so one check serves both
        // themes. The titles are there even though the loader's input is empty.
        const QString ink = libraryCss(LibraryPalette::of(&window).ink);
        const auto titles = window.findChildren<QLabel*>("paste-panel-title");
        ASSERT_EQ(titles.size(), 2);
        for (QLabel* title : titles)
            EXPECT_TRUE(title->styleSheet().contains("color:" + ink))
                << title->text().toStdString() << " " << title->styleSheet().toStdString();
    }
}

TEST(PasteTextScreenTest, WithoutPracticeMaterialSaysSoAndOffersNoPractice) {
    ShelfAccount world;
    // Three ways to end up without material: a load that fails, one that succeeds with an input
    // naming no language, and an empty std::function, which would throw if it were called. The
    // learner is told the same thing in all of them.
    const std::pair<const char*, std::function<QFuture<TrainingSetPlannerInput>(const ActiveWorkspace&)>>
        cases[] = {{"failed",
                    [](const ActiveWorkspace&) {
                        return QtFuture::makeExceptionalFuture<TrainingSetPlannerInput>(
                            std::make_exception_ptr(std::runtime_error("no pairs")));
                    }},
                   {"no language", ready({})},
                   {"no loader", nullptr}};
    for (const auto& [name, load] : cases) {
        ShelfWindow window({1280, 900});
        auto* screen = window.hold(new PasteTextScreen({world.ownTexts.get(), load}, &window));
        // Asks for the label to be visible and not just present, since a hidden one would tell the
        // learner nothing.
        ASSERT_TRUE(spinUntil([&] {
            auto* l = window.findChild<QLabel*>("paste-text-unavailable");
            return l && l->isVisibleTo(&window);
        })) << name;
        EXPECT_EQ(window.findChild<QLabel*>("paste-text-unavailable")->text(),
                  "Practice material is unavailable for this language.");
        screen->setTexts("", "thin shop");
        // Called directly and not through a button, so the refusal has to come from the method
        // itself.
        screen->analyze();
        EXPECT_FALSE(screen->analysis()) << name;
        EXPECT_FALSE(window.findChild<QAbstractButton*>("paste-text-practise-header")->isEnabled()) << name;
    }
}

TEST(PasteTextScreenTest, ANewLanguagePairDropsTheAnalysisAndLoadsItsMaterial) {
    ShelfAccount world;
    QStringList asked;
    // Notes the language of every request and answers with an input for that language, so `asked`
    // shows how often the screen loaded and for what.
    const auto load = [&asked](const ActiveWorkspace& w) {
        asked << w.l2Code;
        TrainingSetPlannerInput in;
        in.languageCode = w.l2Code;
        return QtFuture::makeReadyFuture(in);
    };
    ShelfWindow window({1280, 900});
    PasteTextScreen::Env env{world.ownTexts.get(), load};
    // With the settings in its environment, the screen takes its language from the learner's pair
    // and follows later changes to it.
    env.settings = world.settings.get();
    auto* screen = window.hold(new PasteTextScreen(env, &window));
    ASSERT_TRUE(spinUntil([&] { return screen->isReady(); }));
    EXPECT_EQ(asked, QStringList({"en-US"})) << "the learner's pair at once, not the default first";
    screen->setTexts("", "thin shop");
    screen->analyze();
    ASSERT_TRUE(spinUntil([&] { return screen->analysis().has_value(); }));
    EXPECT_EQ(screen->analysis()->passage.languageCode, "en-US");

    world.settings->l2Language.set("fr-FR");
    // Both conditions are needed: the screen was ready before the change, so isReady() alone could
    // be answered by the old material.
    ASSERT_TRUE(spinUntil([&] { return asked.size() == 2 && screen->isReady(); }));
    EXPECT_EQ(asked.last(), "fr-FR");
    // The analysis and the focus belong to the old language's sounds. The typed text does not, so
    // it stays and can be analysed again without pasting.
    EXPECT_FALSE(screen->analysis());
    EXPECT_FALSE(screen->focusSound());
    EXPECT_EQ(window.findChild<QPlainTextEdit*>("paste-text-text")->toPlainText(), "thin shop")
        << "the fields stay";
    screen->analyze();
    ASSERT_TRUE(spinUntil([&] { return screen->analysis().has_value(); }));
    EXPECT_EQ(screen->analysis()->passage.languageCode, "fr-FR");

    // A pair change while an analysis runs drops that analysis.
    screen->analyze();
    world.settings->l2Language.set("en-US");
    ASSERT_TRUE(spinUntil([&] { return asked.size() == 3 && screen->isReady(); }));
    // The new material can be ready while the old analysis is still running. Waiting for the pool
    // and then handling events brings its answer in, so the checks below look after it has arrived
    // and not before.
    QThreadPool::globalInstance()->waitForDone();  // the stale answer comes, and is dropped
    QApplication::processEvents();
    EXPECT_FALSE(screen->analysis());
    // The running state must end along with the dropped analysis, or the screen would go on
    // showing work that has no result to come.
    EXPECT_FALSE(screen->isAnalyzing());
}

TEST(PasteTextScreenTest, LongPastesNonTextAndUnmarkedScriptsAreToldApart) {
    ShelfAccount world;
    ShelfWindow window({1280, 900});
    auto* screen =
        window.hold(new PasteTextScreen({world.ownTexts.get(), ready(shippedInput("en-US"))}, &window));
    ASSERT_TRUE(spinUntil([&] { return screen->isReady(); }));
    const QString tooLong =
        "This text is too long to practise. Paste at most 20000 characters: a part of it works well.";
    const QString notLetters =
        "This doesn't look like text in words. Paste a text written in letters, such as an "
        "article or an e-mail.";
    QString bytes;
    // Every seventh place is a letter and the rest are replacement or control characters: 572
    // letters in 4,000. A few letters among the noise are not enough to count as text.
    for (int i = 0; i < 4000; ++i) bytes += QChar(i % 7 == 0 ? u'a' : (i % 3 ? u'\uFFFD' : u'\x01'));
    const QString words = QStringList(2000, "shop").join(' ');  // 9,999 characters
    struct Case {
        const char* name;
        QString text;
        QString snack;  // empty: analysed
        // Tells whether the note about unmarked parts is expected: for Latin words mixed with an
        // emoji or with Hebrew, but not for the text written wholly in Cyrillic and Japanese.
        bool note;
    } cases[] = {
        {"bytes of a file", bytes, notLetters, false},
        {"figures and signs", "12 + 34 = 46; 7 * 8 = 56 !!", notLetters, false},
        {"a text of emoji only", QString::fromUtf8("\U0001F600 \U0001F680 \U0001F44D"), notLetters, false},
        {"one character over", QString(20'001, QLatin1Char('a')), tooLong, false},
        {"text with emoji", QString::fromUtf8("thin shop \U0001F600"), "", true},
        {"text with Hebrew", QString::fromUtf8("thin shop \u05E9\u05DC\u05D5\u05DD"), "", true},
        {"text in Cyrillic and Japanese", QString::fromUtf8("привет 日本語のテキスト"), "", false},
        // Characters count, not UTF-16 units: 19,998 of them in 33,330 units.
        {"at the limit, in two-unit characters", QString::fromUcs4(U"\U00020000\U00020000 ").repeated(6666),
         "", false},
        {"a long practice text", words + ' ' + words, "", false},
    };
    for (const Case& c : cases) {
        // The message of the case before may still be up, and several cases expect the same words.
        // Hiding it makes sure that a message found below belongs to this case.
        if (TvSnackBar* old = TvSnackBar::shownIn(screen)) old->hide();
        screen->setTexts("", c.text);
        screen->analyze();
        if (!c.snack.isEmpty()) {
            // A refusal is given during the call, so the message is looked for at once and no
            // analysis may be running.
            ASSERT_TRUE(TvSnackBar::shownIn(screen)) << c.name;
            EXPECT_EQ(TvSnackBar::shownIn(screen)->text(), c.snack) << c.name;
            EXPECT_FALSE(screen->isAnalyzing()) << c.name;
            continue;
        }
        ASSERT_TRUE(spinUntil([&] { return screen->analysis().has_value(); })) << c.name;
        EXPECT_EQ(window.findChild<QWidget*>("paste-text-unmarked-note") != nullptr, c.note) << c.name;
        // This matters for the last case, whose 4,000 words would otherwise each become a label.
        EXPECT_LE(window.findChildren<QLabel*>("paste-word").size(), 400)
            << c.name << ": the list is bounded";
    }

    // A paste that would pass the limit never reaches the field.
    auto* field = window.findChild<QPlainTextEdit*>("paste-text-text");
    field->setPlainText("kept");
    // setPlainText() leaves the cursor at the start; from the end, the second paste is added after
    // "kept".
    field->moveCursor(QTextCursor::End);
    // 4 characters in the field and 50,000 on the clipboard pass the limit. The paste is refused
    // as a whole and not cut to fit, so the field keeps its old text.
    QApplication::clipboard()->setText(QString(50'000, QLatin1Char('a')));
    field->paste();
    EXPECT_EQ(field->toPlainText(), "kept");
    EXPECT_EQ(TvSnackBar::shownIn(screen)->text(), tooLong);
    QApplication::clipboard()->setText(" and pasted");
    field->paste();
    EXPECT_EQ(field->toPlainText(), "kept and pasted");
}

TEST(PasteTextTrainingSetTest, TextFirstThenEachSoundsPlannedItemsOnceAtMostEight) {
    // θ (missed 6 times) and s share a pair set; the text is itself the script richest in both,
    // so the planner ranks it first, and it is not listed twice.
    TrainingSetPlannerInput in;
    in.languageCode = "en-US";
    // Each sound has one drill, but "ʃ" is in no pair set and no script, so its drill is all it
    // could add to a set.
    in.drills.phonemes = {{"θ", "dental", {{"d1", "Thin things", "", {"θ"}, {}}}},
                          {"s", "alveolar", {{"d2", "Six cents", "", {"s"}, {}}}},
                          {"ʃ", "postalveolar", {{"d3", "She shops", "", {"ʃ"}, {}}}}};
    MinimalPairSet both;
    both.id = "th-s";
    both.axis = "θ vs s";
    both.contrast = {"θ", "s"};
    in.pairs.sets = {both};
    PhonemeAggregate missed;
    missed.phoneme = "θ";
    missed.count = 6;
    in.topErrorSounds = {missed};
    for (int i = 0; i < 6; ++i) {
        BundledScript script(Script(QString("s%1").arg(i), "Text", QString("Script %1").arg(i)), "en-US");
        // The scripts differ in "θ" alone, from 2 hits in s0 to 7 in s5, and tie at 1 for "s". For
        // "θ" the richest, s5 and s4, are picked; for "s" the tie leaves the given order, so s0
        // and s1 are.
        script.phonemeHits = {{"θ", 2 + i}, {"s", 1}};
        in.scripts << script;
    }
    PasteAnalysis a;
    a.passage.id = "paste-1";
    a.passage.title = "My talk";
    a.passage.text = "thin things cost six cents";
    // 9 hits for "θ" and 3 for "s" beat every script above, which puts the text at the top of the
    // planner's scripts for both sounds.
    a.passage.phonemeHits = {{"θ", 9}, {"s", 3}, {"ʃ", 1}};
    a.markedWords = {{"thin", {"θ"}}, {"things", {"θ"}}, {"cost", {"s"}}, {"six", {"s"}}, {"cents", {"s"}}};
    a.rankedSounds = {"s", "θ", "ʃ"};
    const auto catalogue = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    // A reference into the catalogue, which therefore has to stay alive as long as the sets are
    // being built.
    const AppLocalizations& texts = *catalogue;

    const TrainingSet focused = pasteTextTrainingSet(in, a, QString("θ"), texts);
    EXPECT_EQ(focused.title, "Your /θ/ kit");
    EXPECT_EQ(focused.targetSounds, QStringList({"θ"}));
    EXPECT_EQ(focused.language, "en-US");
    // The passage's id already begins with "paste-" and the item's prefix is added all the same,
    // hence the doubled word.
    EXPECT_EQ(itemIds(focused),
              QStringList({"paste-paste-1", "script-s5", "drill-θ", "minimal-th-s", "script-s4"}))
        << "the planner's five for θ less the text's own script";
    // The item's hits are cut to the focus, so the passage's counts for "s" and "ʃ" are left out.
    EXPECT_EQ(focused.items.first().hits, PhonemeHits({{"θ", 9}}));
    EXPECT_EQ(focused.items.first().subtitle, "Your text · 5 words");

    const TrainingSet topThree = pasteTextTrainingSet(in, a, std::nullopt, texts);
    EXPECT_EQ(topThree.title, "Your /s/ + /θ/ + /ʃ/ kit");
    // The text is one item, "s" brings four and "θ" three more, as the pair set they share is
    // already listed. That makes eight, so nothing for "ʃ" fits.
    EXPECT_EQ(itemIds(topThree), QStringList({"paste-paste-1", "drill-s", "minimal-th-s", "script-s0",
                                              "script-s1", "script-s5", "drill-θ", "script-s4"}))
        << "s's items, then θ's not yet listed; ʃ's drill is past the eighth";

    // Leaves a text without ranked sounds or hits. Its words are still there to be read, so the
    // set holds the text alone and the title names no sound.
    a.rankedSounds.clear();
    a.passage.phonemeHits.clear();
    const TrainingSet plain = pasteTextTrainingSet(in, a, std::nullopt, texts);
    EXPECT_EQ(plain.title, "Your text kit");
    EXPECT_TRUE(plain.targetSounds.isEmpty());
    EXPECT_EQ(itemIds(plain), QStringList({"paste-paste-1"})) << "no sound: the planner is not asked";
}

}  // namespace
}  // namespace tarvello::app
