// The pitch editor opened from My Pitch over the real own-texts store: tags, folders, the
// language warning and question, what is stored, and that a failed save loses nothing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "screens/library/pitch_editor_dialog.hpp"
#include "screens/library/tests/my_pitch_fixture.hpp"
#include "widgets/tv_dialog.hpp"

namespace tarvello::app {
namespace {

using namespace my_pitch_test;

const QString kFrench =
    "Bonjour à tous, je suis très heureux de vous présenter notre projet aujourd'hui. Nous avons "
    "travaillé pendant des mois pour que cette idée soit simple et utile pour vous et pour les "
    "clients qui nous font confiance depuis le début.";

class PitchEditorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window = std::make_unique<shelf_test::ShelfWindow>(QSize(1280, 860));
        screen = window->hold(new MyPitchScreen(a.env(), {}, window.get()));
        ASSERT_TRUE(spinUntil([&] { return screen->isLoaded(); }));
    }
    void TearDown() override {
        for (const char* name :
             {"pitch-editor-dialog", "my-pitch-language-dialog", "my-pitch-folder-name-dialog"})
            if (QWidget* d = openDialog(name)) delete d;
        window.reset();
        testing::settle();
    }
    // Opens the editor through the screen's action (for `existing` when given).
    PitchEditorDialog* open(const std::optional<PastedPassage>& existing = std::nullopt) {
        screen->editPitch(existing);
        EXPECT_TRUE(spinUntil([] { return openDialog("pitch-editor-dialog") != nullptr; }));
        return named<PitchEditorDialog>(openDialog("pitch-editor-dialog"), "pitch-editor");
    }
    void click(QWidget* root, const QString& name) {
        QWidget* w = named(root, name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        QTest::mouseClick(w, Qt::LeftButton);
    }
    bool closed() {
        return spinUntil([] { return openDialog("pitch-editor-dialog") == nullptr; });
    }
    QStringList chipTexts(PitchEditorDialog* d) {
        QStringList out;
        for (QWidget* w : d->findChildren<QWidget*>())
            if (w->objectName().startsWith("pitch-editor-tag-") &&
                !w->objectName().startsWith("pitch-editor-tag-remove") &&
                w->objectName() != "pitch-editor-tag-input" && w->isVisible())
                out << w->objectName().mid(QStringLiteral("pitch-editor-tag-").size());
        return out;
    }

    PitchAccount a;
    std::unique_ptr<shelf_test::ShelfWindow> window;
    MyPitchScreen* screen = nullptr;
};

TEST_F(PitchEditorTest, AFailingStoreKeepsTheDialogOpenWithEverythingTypedAndSaysSo) {
    QPointer<PitchEditorDialog> d = open();
    ASSERT_NE(d, nullptr);
    QTest::keyClicks(d->titleField(), "Interview answer");
    QTest::keyClicks(d->textField(), "I led the team that rebuilt our billing system in six months.");
    QTest::keyClicks(d->tagField(), "interview");
    // The preference file can no longer be replaced: every write of the store fails.
    const QString path = a.prefs->path();
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(path + "/blocked"));
    click(openDialog("pitch-editor-dialog"), "pitch-editor-save");
    ASSERT_TRUE(spinUntil([&] { return !d || d->errorLabel()->isVisible(); }));
    ASSERT_NE(d, nullptr) << "the dialog closed although its text was not stored";
    EXPECT_NE(openDialog("pitch-editor-dialog"), nullptr);
    EXPECT_EQ(d->titleField()->text(), "Interview answer");
    EXPECT_EQ(d->textField()->toPlainText(), "I led the team that rebuilt our billing system in six months.");
    EXPECT_EQ(d->tagField()->text(), "interview");
    EXPECT_TRUE(d->errorLabel()->text().startsWith("Could not save this pitch"));
    // Once the file can be written again the same dialog saves.
    QDir(path).removeRecursively();
    click(openDialog("pitch-editor-dialog"), "pitch-editor-save");
    ASSERT_TRUE(closed());
    ASSERT_TRUE(spinUntil([&] { return screen->isLoaded() && screen->data().pitches.size() == 1; }));
    EXPECT_EQ(screen->data().pitches[0].tags, QStringList{"interview"});
}

TEST_F(PitchEditorTest, ATypedImportedTagIsDroppedSoThePitchStaysListedHere) {
    PitchEditorDialog* d = open();
    QTest::keyClicks(d->textField(), "Our quarterly numbers look better than last year.");
    QTest::keyClicks(d->tagField(), "Imported, q3");
    click(openDialog("pitch-editor-dialog"), "pitch-editor-add-tag");
    QTest::keyClicks(d->tagField(), "GENERATED");  // typed, not added
    click(openDialog("pitch-editor-dialog"), "pitch-editor-save");
    ASSERT_TRUE(closed());
    ASSERT_TRUE(spinUntil([&] { return screen->isLoaded() && screen->data().pitches.size() == 1; }));
    EXPECT_EQ(screen->data().pitches[0].tags, QStringList{"q3"});
    EXPECT_EQ(screen->visible().size(), 1);
}

TEST_F(PitchEditorTest, TagsAreAddedAsChipsUpToEightRemovedOneByOneAndAPendingOneIsSaved) {
    PitchEditorDialog* d = open();
    QTest::keyClicks(d->tagField(), "Customer Call");
    click(openDialog("pitch-editor-dialog"), "pitch-editor-add-tag");
    EXPECT_EQ(chipTexts(d), QStringList{"customer-call"});
    QTest::keyClicks(d->tagField(), "a, b");
    QTest::keyClick(d->tagField(), Qt::Key_Return);
    EXPECT_EQ(d->tags(), (QStringList{"customer-call", "a", "b"}));
    QTest::keyClicks(d->tagField(), "c,d,e,f,g,h");
    d->addTag();
    EXPECT_EQ(d->tags().size(), 8);
    EXPECT_FALSE(d->tags().contains("h"));
    EXPECT_TRUE(d->tagField()->text().isEmpty());
    click(d, "pitch-editor-tag-remove-a");
    testing::settle();
    EXPECT_FALSE(d->tags().contains("a"));
    QTest::keyClicks(d->textField(), "A short text to rehearse for the call tomorrow.");
    QTest::keyClicks(d->tagField(), "Follow Up");
    click(openDialog("pitch-editor-dialog"), "pitch-editor-save");
    ASSERT_TRUE(closed());
    ASSERT_TRUE(spinUntil([&] { return screen->isLoaded() && screen->data().pitches.size() == 1; }));
    EXPECT_EQ(screen->data().pitches[0].tags,
              (QStringList{"customer-call", "b", "c", "d", "e", "f", "g", "follow-up"}));
}

TEST_F(PitchEditorTest, BlankTextKeepsTheDialogOpenAndABlankTitleIsNamedFromTheText) {
    PitchEditorDialog* d = open();
    d->textField()->setPlainText("   \n\t  ");
    click(openDialog("pitch-editor-dialog"), "pitch-editor-save");
    testing::settle();
    EXPECT_NE(openDialog("pitch-editor-dialog"), nullptr);
    EXPECT_FALSE(d->errorLabel()->isVisible());
    d->textField()->setPlainText("Thanks for joining the call today. Let me walk you through the plan.");
    click(openDialog("pitch-editor-dialog"), "pitch-editor-save");
    ASSERT_TRUE(closed());
    ASSERT_TRUE(spinUntil([&] { return screen->isLoaded() && screen->data().pitches.size() == 1; }));
    EXPECT_EQ(screen->data().pitches[0].title, "Thanks for joining the call today");
}

TEST_F(PitchEditorTest, EditingKeepsIdCreationPinAndArchiveAndListsAFolderTheScreenDidNotKnow) {
    PastedPassage existing = a.put(
        {.id = "kept", .title = "Old", .folder = QStringLiteral("Travel"), .pinned = true, .archived = true});
    screen->reload();
    ASSERT_TRUE(spinUntil([&] { return screen->isLoaded(); }));
    existing.folder = QStringLiteral("Elsewhere");  // not among the loaded folders
    PitchEditorDialog* d = open(existing);
    EXPECT_EQ(d->folder(), QStringLiteral("Elsewhere"));
    EXPECT_TRUE(d->folderChoices().contains("Elsewhere"));
    d->titleField()->setText("New title");
    click(openDialog("pitch-editor-dialog"), "pitch-editor-save");
    ASSERT_TRUE(closed());
    ASSERT_TRUE(spinUntil([&] { return a.stored("kept").title == "New title"; }));
    const PastedPassage saved = a.stored("kept");
    EXPECT_EQ(saved.createdAt, existing.createdAt);
    EXPECT_TRUE(saved.pinned);
    EXPECT_TRUE(saved.archived);
    EXPECT_EQ(saved.folder, QStringLiteral("Elsewhere"));
    EXPECT_GT(saved.updatedAt, existing.updatedAt);
}

TEST_F(PitchEditorTest, NewFolderFromTheDropdownIsStoredAndChosen) {
    PitchEditorDialog* d = open();
    d->chooseFolder(kNewFolderValue);
    ASSERT_TRUE(spinUntil([] { return openDialog("my-pitch-folder-name-dialog") != nullptr; }));
    QWidget* ask = openDialog("my-pitch-folder-name-dialog");
    QTest::keyClicks(named<QLineEdit>(ask, "my-pitch-folder-name-field"), "  Interview prep ");
    click(ask, "my-pitch-folder-name-confirm");
    ASSERT_TRUE(spinUntil([&] { return d->folder().has_value(); }));
    EXPECT_EQ(d->folder(), QStringLiteral("Interview prep"));
    EXPECT_TRUE(awaitShelf(a.ownTexts->loadFolders()).contains("Interview prep"));
    d->chooseFolder(QString());  // "No folder"
    EXPECT_EQ(d->folder(), std::nullopt);
}

// The warning, and the question on saving, for an English practice language and a French text.
class PitchLanguageTest : public PitchEditorTest {};

TEST_F(PitchLanguageTest, WarnsWhileTypingAndAsksOnSavingWithEditSwitchAndContinue) {
    PitchEditorDialog* d = open();
    d->textField()->setPlainText("Bonjour à tous");
    EXPECT_FALSE(d->warningBox()->isVisible());
    d->textField()->setPlainText(kFrench);
    EXPECT_TRUE(d->warningBox()->isVisible());
    click(openDialog("pitch-editor-dialog"), "pitch-editor-save");
    ASSERT_TRUE(spinUntil([] { return openDialog("my-pitch-language-dialog") != nullptr; }));
    QWidget* ask = openDialog("my-pitch-language-dialog");
    EXPECT_NE(named(ask, "my-pitch-language-switch"), nullptr);
    auto* header = named<TvDialogHeader>(ask, QString());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->title()->shownText(), "Check practice language");
    // "Switch to English (United States)" beside two others: each button holds its whole label.
    for (const char* key :
         {"my-pitch-language-edit", "my-pitch-language-switch", "my-pitch-language-continue"}) {
        QWidget* button = named(ask, key);
        ASSERT_NE(button, nullptr) << key;
        EXPECT_GE(button->width(), button->sizeHint().width()) << key;
    }
    saveGallery(*ask, "my-pitch-language-light-1280");
    // Edit: back in the editor with everything kept.
    click(ask, "my-pitch-language-edit");
    ASSERT_TRUE(spinUntil([] { return openDialog("my-pitch-language-dialog") == nullptr; }));
    test_wait::deliverPendingEvents();  // the editor hears the choice on a turn of its own
    EXPECT_NE(openDialog("pitch-editor-dialog"), nullptr);
    EXPECT_EQ(d->textField()->toPlainText(), kFrench);
    // Continue: stored under the practice language it had.
    click(openDialog("pitch-editor-dialog"), "pitch-editor-save");
    ASSERT_TRUE(spinUntil([] { return openDialog("my-pitch-language-dialog") != nullptr; }));
    click(openDialog("my-pitch-language-dialog"), "my-pitch-language-continue");
    ASSERT_TRUE(closed());
    const auto texts = awaitShelf(a.ownTexts->load());
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0].languageCode, "en-US");
    EXPECT_EQ(a.settings->l2Language.value(), "en-US");
}

TEST_F(PitchLanguageTest, SwitchingChangesThePracticeLanguageAndStoresThePitchUnderIt) {
    PitchEditorDialog* d = open();
    d->textField()->setPlainText(kFrench);
    click(openDialog("pitch-editor-dialog"), "pitch-editor-save");
    ASSERT_TRUE(spinUntil([] { return openDialog("my-pitch-language-dialog") != nullptr; }));
    click(openDialog("my-pitch-language-dialog"), "my-pitch-language-switch");
    ASSERT_TRUE(closed());
    EXPECT_TRUE(a.settings->l2Language.value().startsWith("fr"));
    const auto texts = awaitShelf(a.ownTexts->load());
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0].languageCode, a.settings->l2Language.value());
    // The screen follows the workspace and lists it there.
    ASSERT_TRUE(spinUntil([&] { return screen->isLoaded() && screen->data().pitches.size() == 1; }));
    EXPECT_TRUE(screen->workspace().l2Code.startsWith("fr"));
}

TEST(PitchLanguageQuestion, WithoutASettingsStoreOnlyEditAndContinueAreOffered) {
    shelf_test::ShelfWindow window(QSize(1000, 800));
    window.show();
    PitchEditResult got;
    bool saved = false;
    auto result = openPitchEditor(&window, {.language = "en-US", .save = [&](const PitchEditResult& r) {
                                                got = r;
                                                saved = true;
                                                return QtFuture::makeReadyFuture();
                                            }});
    auto* d = named<PitchEditorDialog>(openDialog("pitch-editor-dialog"), "pitch-editor");
    ASSERT_NE(d, nullptr);
    d->textField()->setPlainText(kFrench);
    d->submit();
    ASSERT_TRUE(spinUntil([] { return openDialog("my-pitch-language-dialog") != nullptr; }));
    QWidget* ask = openDialog("my-pitch-language-dialog");
    EXPECT_EQ(named(ask, "my-pitch-language-switch"), nullptr);
    EXPECT_NE(named(ask, "my-pitch-language-edit"), nullptr);
    QTest::mouseClick(named(ask, "my-pitch-language-continue"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return result.isFinished(); }));
    EXPECT_TRUE(saved);
    EXPECT_EQ(got.text, kFrench.trimmed());
    EXPECT_EQ(result.result()->text, got.text);
}

}  // namespace
}  // namespace tarvello::app
