// My Pitch on the real widgets over a real preference file and learner database: the header's
// count, the layouts by width, folders, moving by menu and by drop, the start-up request, a
// failed take read, and a click-through of a learner's whole afternoon with it.
#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QToolButton>

#include "screens/library/my_pitch_dialogs.hpp"
#include "screens/library/pitch_cards.hpp"
#include "screens/library/pitch_detail_screen.hpp"
#include "screens/library/pitch_editor_dialog.hpp"
#include "screens/library/tests/my_pitch_fixture.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_dialog.hpp"
#include "widgets/tv_search_field.hpp"

namespace tarvello::app {
namespace {

using namespace my_pitch_test;

// The fixture ties one account, one window and one screen together. A test first seeds the account
// `a` and then calls show(), because the first load reads what is stored at that moment; data
// written later needs a reload to arrive. ASSERT_* inside the void helpers leaves the helper and
// not the test, so after such a failure the test body still runs on.
class MyPitchScreenTest : public ::testing::Test {
  protected:
    void TearDown() override {
        // Deleting one dialog may take another with it, such as a name prompt opened over an
        // editor. QPointer turns null in that case and deleting null does nothing, so no dialog is
        // freed twice.
        QList<QPointer<QWidget>> dialogs;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (dynamic_cast<TvDialogHost*>(w)) dialogs << w;
        // Dialogs go before the window, while the screen they may still answer to exists.
        for (const auto& d : dialogs) delete d.data();
        window.reset();
        testing::settle();
    }
    // Builds the window at the given size, puts a new screen in it and waits for the first load to
    // end. A load that never ends is recorded as a failure, yet the screen is still returned.
    MyPitchScreen* show(QSize size = {1280, 860}, MyPitchParams params = {}) {
        window = std::make_unique<shelf_test::ShelfWindow>(size);
        screen = window->hold(new MyPitchScreen(a.env(), std::move(params), window.get()));
        EXPECT_TRUE(spinUntil([&] { return screen->isLoaded(); }));
        testing::settle();
        return screen;
    }
    // Waits for the effect of a change. isLoaded() alone could still be true from the load before
    // the change, so the caller adds a condition that holds only for the new data; it is evaluated
    // only while the screen is loaded.
    bool reloaded(std::function<bool()> done) {
        return spinUntil([&] { return screen->isLoaded() && done(); });
    }
    // Reads the number from a property and not from the label's text, so no check depends on
    // wording or language. A missing property would read as 0.
    int headerCount() { return screen->countLabel()->property("count").toInt(); }
    // A filter's key is a fixed word such as "all" or "archive", or the folder's own name. The
    // result is null when the rail has no such row, which the tests use to see that a folder has
    // gone.
    QWidget* row(const QString& key) { return named(screen, "my-pitch-filter-" + key); }
    void clickRow(const QString& key) {
        QWidget* r = row(key);
        ASSERT_NE(r, nullptr) << key.toStdString();
        QTest::mouseClick(r, Qt::LeftButton, {}, {60, 20});
        // The click is done when the filter has taken the row's key; later checks of visible()
        // would otherwise see the old list.
        ASSERT_TRUE(spinUntil([&] { return screen->filter() == key; }));
        testing::settle();
    }
    // With the default point QTest clicks the middle of the widget. A caller passes a point when
    // the middle is not the place to hit.
    void tap(QWidget* root, const QString& name, QPoint at = {}) {
        QWidget* w = named(root, name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, at);
        testing::settle();
    }
    void trigger(QWidget* menuOwner, const QString& action) {
        auto* button = qobject_cast<QToolButton*>(menuOwner);
        ASSERT_NE(button, nullptr);
        // The action is triggered without opening the menu, and found by object name because its
        // label can change with the pitch's state. A name that matches nothing triggers nothing,
        // so the test's next wait is what fails.
        for (QAction* a : button->menu()->actions())
            if (a->objectName() == action) a->trigger();
        testing::settle();
    }
    // Drops the pitch on the rail row `key` as a drag from its card would.
    bool drop(const PastedPassage& pitch, const QString& key) {
        QWidget* target = row(key);
        if (!target) return false;
        // The events keep a bare pointer to the mime data, so it has to outlive both of them.
        std::unique_ptr<QMimeData> mime(pitchMimeData(pitch));
        const QPoint at(40, 20);
        QDragEnterEvent enter(at, Qt::MoveAction, mime.get(), Qt::LeftButton, {});
        // Starting from "not accepted" makes the later isAccepted() report a handler's answer and
        // not the event's initial state.
        enter.setAccepted(false);
        QApplication::sendEvent(target, &enter);
        // Qt gives a drop to a widget that has accepted the drag's entry, so a refusal here
        // already ends the attempt.
        if (!enter.isAccepted()) return false;
        QDropEvent dropped(QPointF(at), Qt::MoveAction, mime.get(), Qt::LeftButton, {});
        dropped.setAccepted(false);
        QApplication::sendEvent(target, &dropped);
        // Accepted means that the row took the drop. The move itself is stored asynchronously, so
        // callers wait for the stored folder or the row's count afterwards.
        return dropped.isAccepted();
    }
    // Serves the prompt wherever it was opened from: a folder's rename action or the editor's
    // new-folder choice. It returns after the prompt has closed, but the result may still be on
    // its way to the store or the editor.
    void answerFolderName(const QString& name) {
        ASSERT_TRUE(spinUntil([] { return openDialog("my-pitch-folder-name-dialog") != nullptr; }));
        QWidget* ask = openDialog("my-pitch-folder-name-dialog");
        auto* field = named<QLineEdit>(ask, "my-pitch-folder-name-field");
        // With everything selected, the typed name replaces what the field holds instead of being
        // added to it.
        field->selectAll();
        QTest::keyClicks(field, name);
        QTest::mouseClick(named(ask, "my-pitch-folder-name-confirm"), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([] { return openDialog("my-pitch-folder-name-dialog") == nullptr; }));
    }

    // Declared before the window and so destroyed after it, since the screen works on the
    // environment this account hands out.
    PitchAccount a;
    std::unique_ptr<shelf_test::ShelfWindow> window;
    // Not owned here: the screen is built with the window as its parent, so it goes when the
    // window is reset.
    MyPitchScreen* screen = nullptr;
};

TEST_F(MyPitchScreenTest, AFailedTakeReadStillListsEveryPitchWithItsCount) {
    a.put({.id = "one", .title = "Interview answer"});
    a.put({.id = "two", .title = "Sales pitch"});
    a.addTake("one", 70);
    // Broken before show(), so the very first load meets the failure. The load must still count as
    // finished: show() waits for isLoaded(), both pitches stay listed, and a note about the
    // history stands in for the takes.
    a.breakTakeTable();
    show();
    EXPECT_EQ(headerCount(), 2);
    // The pitch put last comes first, although the other one is the one with a take.
    EXPECT_EQ(ids(screen->visible()), (QStringList{"two", "one"}));
    EXPECT_EQ(named(screen, "my-pitch-empty"), nullptr);
    EXPECT_NE(named(screen, "my-pitch-card-one"), nullptr);
    EXPECT_TRUE(named(screen, "my-pitch-history-unreadable")->isVisible());
}

TEST_F(MyPitchScreenTest, TheHeaderCountStaysWithFiltersAndSearchAndDropsOnArchiving) {
    const PastedPassage first = a.put({.id = "first", .title = "Demo day"});
    a.put({.id = "second", .title = "Quarterly review", .pinned = true});
    a.put({.id = "third", .archived = true});
    show();
    // Three pitches less the archived one make 2. The number covers the library and not the list
    // on show, so it stays 2 while the pinned filter shows one pitch and the search below shows
    // none.
    EXPECT_EQ(headerCount(), 2);
    clickRow("pinned");
    EXPECT_EQ(ids(screen->visible()), QStringList{"second"});
    // The search works inside the chosen filter: "demo" matches the title of "first", but that
    // pitch is not pinned, so nothing is left.
    QTest::keyClicks(screen->searchField()->lineEdit(), "demo");
    EXPECT_TRUE(screen->visible().isEmpty());
    EXPECT_NE(named(screen, "my-pitch-empty-new-pitch"), nullptr);
    EXPECT_EQ(headerCount(), 2);
    screen->setSearchText(QString());
    screen->archive(first);
    ASSERT_TRUE(reloaded([&] { return headerCount() == 1; }));
    // "third" was archived from the start and "first" has just joined it, so the pitch that left
    // the header's count is found again here.
    EXPECT_EQ(row("archive")->property("count").toInt(), 2);
}

TEST_F(MyPitchScreenTest, AChangeOfInterfaceLanguageRetranslatesTheHeaderAndFilters) {
    show();
    window->setLocale("de");
    const auto& t = AppLocalizations::of(screen);
    EXPECT_EQ(screen->searchField()->lineEdit()->placeholderText(), t.myPitchSearchHint());
    EXPECT_EQ(named<TvButton>(screen, "my-pitch-new-pitch")->config().label, t.myPitchNewPitch());
    EXPECT_EQ(row("all")->accessibleName(), t.myPitchFilterAll());
    // Guards the checks above: if the lookup still gave English texts, they would pass on a screen
    // that had not been retranslated at all.
    EXPECT_NE(t.myPitchFilterAll(), "All pitches");
}

TEST_F(MyPitchScreenTest, TheRailShowsFrom860WideAndTheChipRowBelow) {
    a.put({.id = "a", .folder = QStringLiteral("Work")});
    show({859, 800});
    EXPECT_FALSE(screen->railShown());
    EXPECT_NE(named(screen, "my-pitch-chip-Work"), nullptr);
    EXPECT_EQ(named(screen, "my-pitch-new-folder"), nullptr);
    // The same screen is resized by one pixel, so the layout has to swap while it is live. Rail
    // rows and chips replace each other: the unused kind does not exist, and is not merely hidden.
    window->resizeTo({860, 800});
    EXPECT_TRUE(screen->railShown());
    EXPECT_NE(row("Work"), nullptr);
    EXPECT_EQ(named(screen, "my-pitch-chip-Work"), nullptr);
}

TEST_F(MyPitchScreenTest, DeletingTheSelectedFolderShowsAllAndAnotherKeepsTheSelection) {
    a.put({.id = "w", .folder = QStringLiteral("Work")});
    // The rail gets its folders from two sources: "Work" exists through the label on a pitch,
    // "Home" through a saved folder that holds none. The dialog words the two deletions
    // differently.
    awaitShelf(a.ownTexts->saveFolder("Home"));
    show();
    clickRow("Work");
    EXPECT_EQ(row("Work")->property("count").toInt(), 1);
    trigger(named(screen, "my-pitch-folder-actions-Home"), "delete");
    ASSERT_TRUE(spinUntil([] { return openDialog("my-pitch-delete-folder-dialog") != nullptr; }));
    EXPECT_EQ(
        named<QLabel>(openDialog("my-pitch-delete-folder-dialog"), "my-pitch-delete-folder-body")->text(),
        "This removes the empty folder.");
    QTest::mouseClick(named(openDialog("my-pitch-delete-folder-dialog"), "my-pitch-delete-folder-confirm"),
                      Qt::LeftButton);
    ASSERT_TRUE(reloaded([&] { return row("Home") == nullptr; }));
    // "Home" was not the selected filter, so its removal leaves the selection alone.
    EXPECT_EQ(screen->filter(), "Work");
    trigger(named(screen, "my-pitch-folder-actions-Work"), "delete");
    ASSERT_TRUE(spinUntil([] { return openDialog("my-pitch-delete-folder-dialog") != nullptr; }));
    EXPECT_EQ(
        named<QLabel>(openDialog("my-pitch-delete-folder-dialog"), "my-pitch-delete-folder-body")->text(),
        "This removes the folder label from 1 pitch. The pitches stay in All pitches.");
    QTest::mouseClick(named(openDialog("my-pitch-delete-folder-dialog"), "my-pitch-delete-folder-confirm"),
                      Qt::LeftButton);
    ASSERT_TRUE(reloaded([&] { return row("Work") == nullptr; }));
    // The filter's key was the deleted name and would now match no row, so the selection falls
    // back to "all". The pitch itself survives and loses just its label.
    EXPECT_EQ(screen->filter(), "all");
    EXPECT_EQ(a.stored("w").folder, std::nullopt);
}

TEST_F(MyPitchScreenTest, RenamingTheSelectedFolderKeepsItSelectedUnderTheNewName) {
    a.put({.id = "w", .folder = QStringLiteral("Work")});
    show();
    clickRow("Work");
    trigger(named(screen, "my-pitch-folder-actions-Work"), "rename");
    answerFolderName("Job hunt");
    ASSERT_TRUE(reloaded([&] { return row("Job hunt") != nullptr; }));
    // The folder's name doubles as the filter's key, so a rename has to carry the selection along
    // as well as the label stored on the pitch.
    EXPECT_EQ(screen->filter(), "Job hunt");
    EXPECT_EQ(a.stored("w").folder, QStringLiteral("Job hunt"));
}

TEST_F(MyPitchScreenTest, MovingToTheSameFolderInAnotherCaseDoesNothingAndNoFolderClearsIt) {
    const PastedPassage spaced = a.put({.id = "s", .folder = QStringLiteral(" Work")});
    show();
    const PassageTime before = a.stored("s").updatedAt;
    // " Work" and "work" are equal once case and outer spaces are ignored, so no write may happen.
    // An unchanged updatedAt shows that, where comparing folders alone would miss a rewrite of the
    // same value.
    screen->movePitchToFolder(spaced, QStringLiteral("work"));
    testing::settle();
    EXPECT_EQ(a.stored("s").updatedAt, before);
    // The move dialog: "No folder" clears it.
    screen->movePitchWithMenu(spaced);
    ASSERT_TRUE(spinUntil([] { return openDialog("my-pitch-move-dialog") != nullptr; }));
    auto* dropdown = named<TvDialogDropdown>(openDialog("my-pitch-move-dialog"), "my-pitch-move-folder");
    ASSERT_TRUE(dropdown->openMenu());
    for (QAction* act : dropdown->menu()->actions())
        if (act->text() == "No folder") act->trigger();
    QTest::mouseClick(named(openDialog("my-pitch-move-dialog"), "my-pitch-move-confirm"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return a.stored("s").folder == std::nullopt; }));
}

TEST_F(MyPitchScreenTest, NewFolderThenCancelInTheMoveDialogKeepsTheEarlierChoice) {
    const PastedPassage p = a.put({.id = "p", .folder = QStringLiteral("Work")});
    awaitShelf(a.ownTexts->saveFolder("Home"));
    show();
    screen->movePitchWithMenu(p);
    ASSERT_TRUE(spinUntil([] { return openDialog("my-pitch-move-dialog") != nullptr; }));
    auto* dropdown = named<TvDialogDropdown>(openDialog("my-pitch-move-dialog"), "my-pitch-move-folder");
    const auto choose = [&](const QString& text) {
        ASSERT_TRUE(dropdown->openMenu());
        for (QAction* act : dropdown->menu()->actions())
            if (act->text() == text) act->trigger();
        // Triggering an action from code does not close the popup as a click would, and an open
        // popup would catch the mouse clicks that follow.
        if (QMenu* menu = dropdown->menu()) menu->hide();
        testing::settle();
    };
    choose("Home");
    // This entry opens a prompt and is not itself a folder. After the cancel, the dropdown must
    // stand on "Home" again: the expected result differs from the pitch's original "Work", so a
    // return to the starting value would be noticed.
    choose("New folder...");
    ASSERT_TRUE(spinUntil([] { return openDialog("my-pitch-folder-name-dialog") != nullptr; }));
    QTest::mouseClick(named(openDialog("my-pitch-folder-name-dialog"), "my-pitch-folder-name-cancel"),
                      Qt::LeftButton);
    ASSERT_TRUE(spinUntil([] { return openDialog("my-pitch-folder-name-dialog") == nullptr; }));
    QTest::mouseClick(named(openDialog("my-pitch-move-dialog"), "my-pitch-move-confirm"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return a.stored("p").folder == QStringLiteral("Home"); }));
}

TEST_F(MyPitchScreenTest, DroppingACardMovesItOnlyOntoAnotherFolder) {
    const PastedPassage p = a.put({.id = "p", .folder = QStringLiteral("Work")});
    awaitShelf(a.ownTexts->saveFolder("work "));
    awaitShelf(a.ownTexts->saveFolder("Travel"));
    show();
    const struct {
        QString key;
        // "work " differs from the pitch's folder by case and a trailing space, which makes it the
        // same folder; "all" and "archive" are filters and not folders. "Travel" comes last
        // because it is the case that moves the pitch, and the others need it to be still in
        // "Work".
        bool accepted;
    } cases[] = {{"Work", false}, {"work ", false}, {"all", false}, {"archive", false}, {"Travel", true}};
    for (const auto& c : cases) EXPECT_EQ(drop(p, c.key), c.accepted) << c.key.toStdString();
    ASSERT_TRUE(spinUntil([&] { return a.stored("p").folder == QStringLiteral("Travel"); }));
}

TEST_F(MyPitchScreenTest, TheStartUpRequestOpensTheEditorOnceAfterTheFirstFrame) {
    int handled = 0;
    show({1280, 860}, {.openNewPitchOnStart = true, .onInitialNewPitchHandled = [&] { ++handled; }});
    ASSERT_TRUE(spinUntil([] { return openDialog("pitch-editor-dialog") != nullptr; }));
    EXPECT_EQ(handled, 1);
    // The first editor is removed before the reload, so one found afterwards could only have been
    // opened by a second run of the request.
    delete openDialog("pitch-editor-dialog");
    screen->reload();
    ASSERT_TRUE(spinUntil([&] { return screen->isLoaded(); }));
    testing::settle();
    EXPECT_EQ(openDialog("pitch-editor-dialog"), nullptr);
    EXPECT_EQ(handled, 1);
}

TEST_F(MyPitchScreenTest, ALoadThatEndsAfterTheScreenIsGoneChangesNothing) {
    a.put({.id = "p"});
    window = std::make_unique<shelf_test::ShelfWindow>(QSize(1280, 860));
    screen = window->hold(new MyPitchScreen(a.env(), {}, window.get()));
    // The screen is deleted with this load still under way, which is why show() is not used: it
    // would wait for the load to end. The settling below then lets the late answer arrive with no
    // screen to receive it.
    screen->reload();
    delete screen;
    screen = nullptr;
    testing::settle();
    // Reads the library without any screen, to show that the abandoned load left the stored pitch
    // in place.
    auto probe = loadPitchLibrary({a.ownTexts.get(), a.opener()}, ActiveWorkspace::fromSettings(*a.settings));
    EXPECT_EQ(awaitShelf(probe).pitches.size(), 1);
}

TEST_F(MyPitchScreenTest, ATakeSavedElsewhereArrivesThroughTheLibraryRevision) {
    a.put({.id = "p"});
    show();
    EXPECT_EQ(row("recent")->property("count").toInt(), 0);
    a.addTake("p", 77);  // the capture screen's save, which advances the revision
    // Writing the take does not tell the screen anything. The revision does, and the reload it
    // causes moves the "recent" count from 0 to 1, since a pitch counts there once it has a take.
    LibraryEvents::instance().bumpLibraryRevision();
    ASSERT_TRUE(reloaded([&] { return screen->data().takesOf("p").size() == 1; }));
    EXPECT_EQ(row("recent")->property("count").toInt(), 1);
    EXPECT_EQ(ids(screen->visible()), QStringList{"p"});
}

TEST_F(MyPitchScreenTest, CardsShowTheirNumbersAndPractiseTheirScript) {
    PastedPassage p =
        a.put({.id = "p", .title = "Pitch with takes", .tags = {"demo", "sales", "q3", "extra"}});
    a.addTake("p", std::nullopt, 2);
    a.addTake("p", 64, 1);
    show();
    auto* card = named<PitchCard>(screen, "my-pitch-card-p");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->pitch().id, "p");
    QTest::mouseClick(card->practiceButton(), Qt::LeftButton);
    ASSERT_EQ(a.practised.size(), 1);
    EXPECT_EQ(a.practised[0].id, "p");
    EXPECT_EQ(a.practised[0].text, p.text);
    // Grabbing forces the card to paint with four tags and with one take that lacks the value the
    // other has. The picture's content is not compared.
    const QImage shot = card->grab().toImage();
    EXPECT_FALSE(shot.isNull());
}

// A learner's afternoon: a new pitch with tags filed in a new folder, dragged to another one,
// pinned, archived, restored, opened and edited from its detail screen.
TEST_F(MyPitchScreenTest, ClickThroughCreateFileDragPinArchiveRestoreOpenAndEdit) {
    // Saved up front so that the rail has a second folder to drop on later. A folder without
    // pitches still leaves the screen in its empty state.
    awaitShelf(a.ownTexts->saveFolder("Interviews"));
    show();
    EXPECT_NE(named(screen, "my-pitch-empty"), nullptr);
    tap(screen, "my-pitch-empty-new-pitch");
    ASSERT_TRUE(spinUntil([] { return openDialog("pitch-editor-dialog") != nullptr; }));
    auto* editor = named<PitchEditorDialog>(openDialog("pitch-editor-dialog"), "pitch-editor");
    QTest::keyClicks(editor->titleField(), "Tell me about yourself");
    QTest::keyClicks(editor->textField(),
                     "I am a product designer who loves turning messy problems into calm tools.");
    // Typed as one string; adding it splits at the comma and trims, which gives the two tags
    // checked after saving.
    QTest::keyClicks(editor->tagField(), "interview, intro");
    tap(openDialog("pitch-editor-dialog"), "pitch-editor-add-tag");
    editor->chooseFolder(kNewFolderValue);
    answerFolderName("Job hunt");
    ASSERT_TRUE(spinUntil([&] { return editor->folder() == QStringLiteral("Job hunt"); }));
    tap(openDialog("pitch-editor-dialog"), "pitch-editor-save");
    ASSERT_TRUE(spinUntil([] { return openDialog("pitch-editor-dialog") == nullptr; }));
    ASSERT_TRUE(reloaded([&] { return screen->data().pitches.size() == 1; }));
    // The id is made on saving, so it is read back here; the names of the card, its pin and its
    // menu are built from it.
    const QString id = screen->data().pitches[0].id;
    EXPECT_EQ(screen->data().pitches[0].tags, (QStringList{"interview", "intro"}));
    EXPECT_EQ(row("Job hunt")->property("count").toInt(), 1);

    ASSERT_TRUE(drop(screen->data().pitches[0], "Interviews"));
    ASSERT_TRUE(
        reloaded([&] { return row("Interviews") && row("Interviews")->property("count").toInt() == 1; }));

    tap(screen, "my-pitch-pin-" + id);
    ASSERT_TRUE(reloaded([&] { return named(screen, "my-pitch-pinned-" + id) != nullptr; }));
    EXPECT_TRUE(a.stored(id).pinned);

    trigger(named(screen, "my-pitch-menu-" + id), "archive");
    ASSERT_TRUE(reloaded([&] { return a.stored(id).archived && screen->visible().isEmpty(); }));
    // The card has left the "all" list, and its pin marker with it; the stored pin is kept, as the
    // check after the restore shows.
    EXPECT_EQ(named(screen, "my-pitch-pinned-" + id), nullptr);
    clickRow("archive");
    ASSERT_NE(named(screen, "my-pitch-card-" + id), nullptr);
    trigger(named(screen, "my-pitch-menu-" + id), "archive");  // reads "Restore" now
    ASSERT_TRUE(reloaded([&] { return !screen->data().pitches[0].archived; }));
    EXPECT_TRUE(a.stored(id).pinned);
    clickRow("all");

    // The card carries buttons of its own, so the click needs a point that reaches the card
    // itself.
    tap(screen, "my-pitch-card-" + id, QPoint{30, 120});
    ASSERT_EQ(a.pages.size(), 1);
    auto* detail = dynamic_cast<PitchDetailScreen*>(a.pages[0].data());
    ASSERT_NE(detail, nullptr);
    // The page was handed to the account's record and not shown. Giving a widget a new parent
    // hides it, hence the explicit show().
    detail->setParent(window.get());
    detail->setGeometry(window->rect());
    detail->show();
    testing::settle();
    tap(detail, "pitch-detail-edit");
    ASSERT_TRUE(spinUntil([] { return openDialog("pitch-editor-dialog") != nullptr; }));
    editor = named<PitchEditorDialog>(openDialog("pitch-editor-dialog"), "pitch-editor");
    EXPECT_EQ(editor->titleField()->text(), "Tell me about yourself");
    editor->titleField()->setText("About me, short version");
    tap(openDialog("pitch-editor-dialog"), "pitch-editor-save");
    ASSERT_TRUE(spinUntil([&] { return a.stored(id).title == "About me, short version"; }));
    // Saving a new title must not reset what the editor did not touch, such as the pin and the
    // folder.
    EXPECT_TRUE(a.stored(id).pinned);
    EXPECT_EQ(a.stored(id).folder, QStringLiteral("Interviews"));
    tap(detail, "pitch-detail-practice");
    ASSERT_EQ(a.practised.size(), 1);
    EXPECT_EQ(a.practised[0].id, id);
    delete detail;
}

}  // namespace
}  // namespace tarvello::app
